#pragma once

#include "toolerror.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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
    // Questions present: all the counts promise, or the bank is refused.
    std::int64_t questionsInFile = 0;
    bool textAfterLastQuestion = false;
    std::int32_t answerListCount = 0;
    // Entries present: all the count promises, or the list is refused.
    std::int32_t answersInFile = 0;
    // Lines with text that follow the answer list's last entry, which the program never reads.
    std::int32_t linesAfterAnswers = 0;
    // How the answer list is saved, where the program reads it otherwise than it looks: a UTF-8
    // byte order mark, LF-only line ends, UTF-8 text. One plain sentence each, in the reader's
    // language.
    std::vector<std::string> answerListSaving;
    std::array<ClassBandFigures, 3> bands;

    // Of the questions present in the file: ordinals (0-based) with an empty or blank text.
    std::vector<std::int32_t> emptyTexts;
    // Question ordinals with their answer number, where it is not in 1 to answerListCount.
    std::vector<std::pair<std::int32_t, std::int32_t>> answersOutside;
    // Answer numbers (1-based) of empty answer-list entries.
    std::vector<std::int32_t> emptyAnswers;
    // Pairs of question ordinals: a question and the first one with the same text.
    std::vector<std::pair<std::int32_t, std::int32_t>> duplicates;
    // Answer-list entries that look like a spreadsheet's reformatting of what was typed: the
    // answer number (1-based), its text (UTF-8) and why.
    struct Reformatted {
        std::int32_t number = 0;
        std::string text;
        std::string why;
    };
    std::vector<Reformatted> reformattedAnswers;
    // A first entry that moves every answer number by one (a count line packed again, a
    // heading), said in a sentence; empty when there is none.
    std::string shiftingFirstEntry;

    // The answer key, asked for: each question in file order with its right answer, so that a
    // key moved by one shows at a glance.
    struct KeyEntry {
        std::int32_t answer = 0;
        bool inList = false;
        std::string answerText;    // UTF-8; empty when the number is outside the list
        std::string questionStart; // UTF-8
    };
    std::vector<KeyEntry> key;
    bool keyWanted = false;

    // With the source the question file was packed from: its name, and for each question
    // ordinal its source line and the start of its text (UTF-8), so that questions are named as
    // the teacher finds them. Empty without a source, or when the source does not give this file;
    // `sourceMismatch` then says why.
    std::string sourceName;
    std::vector<std::size_t> sourceLines;
    std::vector<std::string> sourceTextStarts;
    std::string sourceMismatch;

    // The section (1 to 6) of a question ordinal.
    int SectionOf(std::int32_t ordinal) const;
};

// What is wrong with how an answer list's bytes are saved, read as the program reads them
// (Windows-1251, lines ended by CR or CR LF): a UTF-8 byte order mark, lines ended by LF alone,
// text that is UTF-8, in the reader's language. Empty when it is saved in the program's form.
std::vector<std::string> AnswerListSaving(std::string_view bytes);

// Loads a question file and an answer list with the program's own loader and reports what a
// teacher needs to know before the bank goes into use.
class BankChecker {
public:
    // Raises ToolError when either file cannot be read or its counts are not usable. With
    // `withKey`, the report holds the answer key too.
    static BankReport Check(const std::string &questionFile, const std::string &answerListFile,
                            bool withKey = false);

    // Names the questions of `report` by their lines in the source at `sourcePath`, after making
    // sure that the source gives the question file the report was made from. Raises ToolError
    // when the source cannot be read or has mistakes.
    static void AttachSource(BankReport &report, const std::string &questionFile,
                             const std::string &sourcePath);

    // Writes the report for a teacher. With a question count, also says whether every class band
    // can serve a test of that length. Problems when anything is wrong.
    static ExitCode Print(const BankReport &report, std::optional<std::int32_t> questionCount,
                          std::ostream &out);
    // The same report without its closing line; returns how many problems it holds, for a
    // report that closes with a count of its own.
    static std::size_t PrintFindings(const BankReport &report,
                                     std::optional<std::int32_t> questionCount, std::ostream &out);
};

} // namespace tavelin::tools
