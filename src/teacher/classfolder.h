#pragma once

#include "configurationfile.h"

#include <optional>
#include <string>

namespace tavelin::teacher {

// A class folder as the teacher's window sees it: the folder the pupils' program is started in,
// with its tavelin.ini, and the files that configuration names. Names in the configuration are
// taken from the folder, as the program takes them from its working folder.
struct ClassFolder {
    std::string folder; // absolute, without a final slash ("/" for the root)
    Configuration configuration;
    // Why the configuration could not be read (UTF-8, in the reader's language); the paths below
    // that come from it are empty then.
    std::optional<std::string> problem;

    std::string IniPath() const;
    // A name from the configuration (Windows-1251), as the program opens it from this folder.
    std::string Resolved(const std::string &cp1251) const;
    std::string ResultsLogPath() const;
    // The per-answer log beside the results log (there or not).
    std::string AnswersLogPath() const;
    std::string QuestionFilePath() const;
    std::string AnswerListPath() const;
    // The folder's name for a title ("8A"), UTF-8.
    std::string DisplayName() const;
};

// Reads the class folder `folder` (relative names from the current folder). Raises nothing: a
// configuration that cannot be read is the folder's `problem`.
ClassFolder OpenClassFolder(const std::string &folder);

} // namespace tavelin::teacher
