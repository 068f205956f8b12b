#pragma once

#include "notelist.h"
#include "resultrecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavelin::tools {

// Which lines of a log are in which encoding. An editor may save the log again in UTF-8, and
// the program then appends Windows-1251 to it, so a log may hold both; each line is judged on
// its own (a line with letters beyond ASCII that is valid UTF-8 is UTF-8; the program's
// Windows-1251 labels never are).
struct LogEncodings {
    static constexpr std::size_t kRangesKept = 10;
    // The first runs of UTF-8 lines (lines without letters beyond ASCII join the run around
    // them), counted from 1; `utf8Runs` counts them all.
    std::vector<std::pair<std::size_t, std::size_t>> utf8Lines;
    std::size_t utf8Runs = 0;
    bool cp1251 = false; // some line with letters beyond ASCII is Windows-1251

    bool anyUtf8() const { return utf8Runs > 0; }
    bool mixed() const { return anyUtf8() && cp1251; }
    // "1 to 40, 49 to 56" and so on; "and N more" past the runs kept. In the reader's language.
    std::string LinesText() const;
};

// Judges a whole log's bytes (up to an end-of-file mark) line by line.
LogEncodings JudgeLogEncodings(std::string_view bytes);

// Why no test can have reached a record's score, or nothing when one can. Every output of
// tavelin-results judges records by this.
struct ImpossibleScoreReason {
    std::string text;    // in the reader's language, for the terminal
    std::string russian; // the same in Russian, for the page
};
std::optional<ImpossibleScoreReason> ImpossibleScore(const ResultRecord &record);

// Reads the records of a results log one at a time with the engine's parser (ResultsLogParser),
// and words what it skips for the terminal, in the reader's language, each note with its line
// number. Records whose score no test can reach, and exact repeats of an earlier record (a kept
// record written again after a crash), are skipped and noted as well, so that every output
// counts the same records.
class ResultsLogReader {
public:
    // Raises ToolError when the log cannot be opened. Lines saved in UTF-8 (by an editor) are
    // read as such, converted to Windows-1251 a line at a time on their way to the parser, and
    // noted with the first record. The log is opened once.
    explicit ResultsLogReader(const std::string &path);
    bool readAsUtf8() const { return m_encodings.anyUtf8(); }
    const LogEncodings &encodings() const { return m_encodings; }

    // The next whole record; false at the end of the log. Raises ToolError when the log cannot
    // be read.
    bool Next(ResultRecord &record, NoteList &notes);
    // The same, with each note also handed, as the parser gives it, to `also`.
    bool Next(ResultRecord &record, NoteList &notes, const ResultsLogParser::NoteSink &also);
    // The line the record last read begins on, counted from 1.
    std::size_t line() const { return m_line; }

private:
    // Two independent 64-bit hashes of a record's lines: the log may hold a million records,
    // too many to keep whole, and a chance repeat of both is beyond any real log.
    using RecordKey = std::pair<std::uint64_t, std::uint64_t>;
    struct KeyHash {
        std::size_t operator()(const RecordKey &key) const { return key.first ^ key.second; }
    };

    std::string m_path;
    LogEncodings m_encodings; // set while m_parser is made, so declared before it
    ResultsLogParser m_parser;
    bool m_noted = false;
    std::size_t m_line = 0;
    std::unordered_map<RecordKey, std::size_t, KeyHash> m_seen; // the line of each first copy
};

// A note of the parser as the tool shows it, in the reader's language.
std::string NoteText(const ResultsLogNote &note);

} // namespace tavelin::tools
