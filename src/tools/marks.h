#pragma once

#include "resultrecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavelin::tools {

// The school's five-point scale: a test scores 5 from `five` percent of its best possible score
// on, 4 from `four`, 3 from `three`, and 2 below. Whole percent; usable when
// 100 >= five > four > three >= 0.
struct MarkThresholds {
    int five = 86;
    int four = 66;
    int three = 50;

    bool operator==(const MarkThresholds &) const = default;
};

// What is wrong with the thresholds, a sentence each, in the reader's language; empty when they
// can be used.
std::vector<std::string> ThresholdProblems(const MarkThresholds &thresholds);

// The mark (2 to 5) of `score` out of the best possible score `best`, by exact integer
// arithmetic: a mark is reached when score * 100 >= threshold * best, so 43 of 50 is 86 % and a
// 5, and 42 of 49 (85.71 %) is not. Nothing when `best` is not above 0.
std::optional<int> Mark(std::int64_t score, std::int64_t best, const MarkThresholds &thresholds);

// The mark of a record, out of the best possible score of its class band and question count
// (ClassBands::BestPossibleScore); nothing when that is not known (a class band that is none, no
// questions).
std::optional<int> MarkOf(const ResultRecord &record, const MarkThresholds &thresholds);

// The thresholds of a class are kept in this file of its class folder, a UTF-8 text:
//
//   # comments from a "#" or ";" to the end of the line; blank lines
//   5=86
//   4=66
//   3=50
//
// Blanks around the parts and a "%" after the number are allowed, lines may end in CR LF, a
// byte order mark at the start is skipped. A mark the file leaves out keeps its default. Lines
// that are none of these are noted and ignored, never guessed at; so is a second line for a
// mark. Thresholds that cannot be used together are noted, and the defaults are used instead.
inline constexpr const char *kMarksFileName = "tavelin-marks.txt";

// The marks file of a class folder ("" for the working folder).
std::string MarksFilePath(const std::string &classFolder);

// The thresholds a class folder keeps.
struct MarksFile {
    // What the file says, with the defaults for what it leaves out; the defaults altogether when
    // there is no file, it cannot be read, or its thresholds cannot be used together.
    MarkThresholds thresholds;
    bool found = false; // the file is there and was read
    // Lines ignored, thresholds refused, a file that cannot be read: UTF-8 sentences in the
    // reader's language, each naming the file (and the line).
    std::vector<std::string> notes;
};

// Reads the marks file of a class folder; raises nothing.
MarksFile ReadMarks(const std::string &classFolder);

// Reads marks kept as `bytes`; `name` names them in the notes.
MarksFile ParseMarks(std::string_view bytes, const std::string &name);

// The file's text for the thresholds: a comment that says what the lines mean, then the lines.
std::string MarksText(const MarkThresholds &thresholds);

// Writes the thresholds to the marks file of a class folder, replacing it whole (ReplacingFile:
// a failed write leaves the former file as it was). Raises ToolError when the thresholds cannot
// be used (with their first problem) or the file cannot be written.
void WriteMarks(const std::string &classFolder, const MarkThresholds &thresholds);

} // namespace tavelin::tools
