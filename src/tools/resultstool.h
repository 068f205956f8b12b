#pragma once

#include "helpdocument.h"

#include <ostream>
#include <string>
#include <vector>

namespace tavelin::tools {

// The command `tavelin-results`, without its program name: exports a results log as a table for
// spreadsheet programs, or its summary per class band. Returns the exit code.
int RunResultsTool(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// What --help says, and the manual page.
const i18n::HelpDocument &ResultsHelp();

} // namespace tavelin::tools
