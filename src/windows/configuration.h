#pragma once

#include "configurationfile.h"
#include "programvalues.h"

#include <QString>

#include <string>
#include <string_view>

namespace tavelin {

// The two paths that serve only to load the bank.
struct BankFiles {
    std::string QuestionFile;
    std::string AnswerListFile;
};

// Reads the configuration file (ReadConfigurationFile) into the shell's program-wide values and
// the two bank paths. Raises InOutError as that does; the values read before the error stay set
// in `values` and `bank`.
void ReadConfiguration(const std::string &path, ProgramValues &values, BankFiles &bank);

// FileSystemPath, for Qt's file functions.
QString FileSystemPathString(std::string_view cp1251Path);

} // namespace tavelin
