#pragma once

#include "helpdocument.h"

#include <ostream>
#include <string>
#include <vector>

namespace tavelin::tools {

// The command `tavelin-bank`, without its program name: pack, unpack or check a question bank.
// Returns the exit code.
int RunBankTool(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// What --help says, and the manual page.
const i18n::HelpDocument &BankHelp();

} // namespace tavelin::tools
