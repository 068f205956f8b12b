#pragma once

#include <string>

namespace tavelin::tools {

// Reads a whole file into memory; raises ToolError naming the file and the reason.
std::string ReadWholeFile(const std::string &path);

// True when both paths name the same existing file, so that writing one would destroy the other.
bool SameFile(const std::string &a, const std::string &b);

// The reason for a failed system call, as the system words it.
std::string SystemReason(int errnum);

} // namespace tavelin::tools
