#pragma once

#include "toolerror.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tavelin::tools {

// What a class band can draw on: the questions each of its tiers draws from and the largest
// test it can serve.
struct ClassBandFigures {
    std::string band;                       // "6-7", "8-9" or "10-11"
    int tiers = 0;                          // how many tiers the class band uses
    std::array<int, 3> pool{};              // the pool serving each tier
    std::array<std::int32_t, 3> tierSize{}; // the questions in that pool
    std::int32_t largestTest = 0;
};

struct BankReport {
    std::array<std::int32_t, 6> sectionCounts{};
    std::int32_t totalCount = 0;
    std::int64_t questionsInFile =
        0; // questions present: all the counts promise, or the bank is refused
    bool textAfterLastQuestion = false;
    std::int32_t answerListCount = 0;
    std::int32_t answersInFile =
        0; // entries present: all the count promises, or the list is refused
    std::array<ClassBandFigures, 3> bands;

    // Of the questions present in the file: ordinals (0-based) with an empty or blank text.
    std::vector<std::int32_t> emptyTexts;
    // Question ordinals with their answer number, where it is not in 1 to answerListCount.
    std::vector<std::pair<std::int32_t, std::int32_t>> answersOutside;
    // Answer numbers (1-based) of empty answer-list entries.
    std::vector<std::int32_t> emptyAnswers;
    // Pairs of question ordinals: a question and the first one with the same text.
    std::vector<std::pair<std::int32_t, std::int32_t>> duplicates;

    // The section (1 to 6) of a question ordinal.
    int SectionOf(std::int32_t ordinal) const;
};

// Loads a question file and an answer list with the program's own loader and reports what a
// teacher needs to know before the bank goes into use.
class BankChecker {
public:
    // Raises ToolError when either file cannot be read or its counts are not usable.
    static BankReport Check(const std::string &questionFile, const std::string &answerListFile);

    // Writes the report for a teacher. With a question count, also says whether every class band
    // can serve a test of that length. Problems when anything is wrong.
    static ExitCode Print(const BankReport &report, std::optional<std::int32_t> questionCount,
                          std::ostream &out);
};

} // namespace tavelin::tools
