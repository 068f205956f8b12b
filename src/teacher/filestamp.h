#pragma once

#include <string>
#include <vector>

namespace tavelin::teacher {

// A file's status as far as the pages depend on it: whether it is there, what it is, its size
// and the times of its contents and of its permissions. Equal stamps, nothing changed worth
// reading again; asked with one status call, which costs the same on a network share, where no
// change notification arrives.
std::string FileStamp(const std::string &path);
std::vector<std::string> FileStamps(const std::vector<std::string> &paths);

} // namespace tavelin::teacher
