#pragma once

#include "programvalues.h"

#include <QString>

#include <string>
#include <string_view>

namespace tavelin {

// The configuration file, read from the current working directory.
inline constexpr const char *kConfigurationFile = "tavelin.ini";

// The two paths that serve only to load the bank.
struct BankFiles {
    std::string QuestionFile;
    std::string AnswerListFile;
};

// Reads the six lines of the configuration file: the question file, the answer list, the
// results log, the question count, the animation and the background picture. Path lines are
// taken whole; the count is found by skipping bytes 0 to 32, so it may stand on a later line,
// and the rest of its line is skipped. Missing lines read as empty, a missing count as 0.
// Raises InOutError when the file cannot be opened or the count is not an integer; the values
// read before the error stay set in `values`.
void ReadConfiguration(const std::string &path, ProgramValues &values, BankFiles &bank);

// A Windows-1251 path as the file system names it (UTF-8 here); ASCII stays as it is.
std::string FileSystemPath(std::string_view cp1251Path);
// The same, for Qt's file functions.
QString FileSystemPathString(std::string_view cp1251Path);

} // namespace tavelin
