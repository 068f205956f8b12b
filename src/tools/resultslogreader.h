#pragma once

#include "notelist.h"
#include "resultrecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Where the line of `bytes` from `from` on ends: at its CR, LF or byte 26 (the end of the text);
// npos when it runs to the end of the bytes.
std::size_t FindLineEnd(std::string_view bytes, std::size_t from);

// Turns a log's bytes into Windows-1251 a line at a time, each line read in its own encoding,
// and notes which lines were UTF-8. Lines end at CR LF, a lone CR or a lone LF, as the parser
// ends them, so that the line numbers agree; a byte 26 ends the judging, as it ends the text.
// The bytes may come in pieces of any size; a copy goes on from where the original stood.
class LogLineDecoder {
public:
    // How the bytes handed over end.
    enum class Ending {
        More,        // more may follow, anywhere: a CR at their end may yet get its LF
        AtLineStart, // more may follow, from the start of a line: a CR at their end is a line end
        Last,        // the end of the log
    };

    // Hands on the bytes of `fresh` as Windows-1251, appended to `out` when it is given. A
    // byte order mark at the very start goes.
    void Feed(std::string_view fresh, Ending ending, std::string *out);

    const LogEncodings &encodings() const { return m_encodings; }
    // The encodings of the lines handed on so far, a run of UTF-8 lines still open included.
    LogEncodings EncodingsSoFar() const;

private:
    static void Emit(std::string *out, std::string_view bytes);
    void Piece(std::string_view text, std::string *out);
    void Close();

    std::string m_pending;
    std::size_t m_lineNumber = 1;
    bool m_first = true;
    bool m_ended = false;
    bool m_open = false;
    std::size_t m_runFirst = 0;
    std::size_t m_runLast = 0;
    LogEncodings m_encodings;
};

// The note of a log with lines saved in UTF-8, for the terminal and the live view alike: which
// lines, and that the log should be saved back as Windows-1251. Empty when there are none.
std::string EncodingNote(const LogEncodings &encodings);

// Why no test can have reached a record's score, or nothing when one can. Every output of
// tavelin-results judges records by this.
struct ImpossibleScoreReason {
    std::string text;    // in the reader's language, for the terminal
    std::string russian; // the same in Russian, for the page
};
std::optional<ImpossibleScoreReason> ImpossibleScore(const ResultRecord &record);

// Which records of a log count, alike for every output and for the live view of a class: a
// record whose score no test can reach, or an exact repeat of an earlier record (a kept record
// written again after a crash), is skipped and noted. Records are handed over in the log's order.
class RecordSifter {
public:
    RecordSifter() = default;
    ~RecordSifter();
    RecordSifter(RecordSifter &&other) noexcept;
    RecordSifter &operator=(RecordSifter &&other) noexcept;
    RecordSifter(const RecordSifter &) = delete;
    RecordSifter &operator=(const RecordSifter &) = delete;

    // Readies what Admit looks at for `record`: a caller with many records at hand lets the
    // memory fetch it while the records before it are admitted.
    void Prefetch(const ResultRecord &record) const;
    // Whether the record that begins on `line` counts; when not, `note` is told why.
    bool Admit(const ResultRecord &record, std::size_t line,
               const ResultsLogParser::NoteSink &note);

private:
    // A record seen: two independent hashes of its fields, 64 and 32 bits (the log may hold a
    // million records, too many to keep whole, and a chance repeat of both is beyond any real
    // log), and the line it begins on (0 for a free slot; lines past 32 bits, in a log far
    // larger than the tools read, are kept as the largest).
    struct Seen {
        std::uint64_t first = 0;
        std::uint32_t second = 0;
        std::uint32_t line = 0;
    };
    void Grow();

    // The records seen, by their first hash, a slot after the other where that is taken; at most
    // half the slots in use. In large-block memory: a million records touch a few huge pages
    // rather than thousands of small ones, and each look is one place in memory.
    Seen *m_slots = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_count = 0;
};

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
    std::string m_path;
    LogEncodings m_encodings; // set while m_parser is made, so declared before it
    ResultsLogParser m_parser;
    bool m_noted = false;
    std::size_t m_line = 0;
    RecordSifter m_sifter;
};

// A note of the parser as the tool shows it, in the reader's language.
std::string NoteText(const ResultsLogNote &note);

} // namespace tavelin::tools
