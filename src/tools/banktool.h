#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavelin::tools {

// The command `tavelin-bank`, without its program name: pack, unpack or check a question bank.
// Returns the exit code.
int RunBankTool(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace tavelin::tools
