#pragma once

#include "questionfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

enum class SourceEncoding { Detect, Utf8, Windows1251 };

struct SourceProblem {
    std::size_t line = 0;   // from 1; 0 for the source as a whole
    std::size_t column = 0; // in characters, from 1
    std::string message;    // UTF-8
};

// The problems found in a source: the first ones in full, the rest only counted, so that a file
// in the wrong format cannot flood the memory or the terminal.
struct SourceProblems {
    static constexpr std::size_t kShown = 100;
    std::vector<SourceProblem> shown;
    std::size_t total = 0;

    void Add(std::size_t line, std::size_t column, std::string message);
};

// True when `bytes` begin with a UTF-16 byte order mark, as "Unicode text" from a spreadsheet.
inline bool HasUtf16ByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// The message for a spreadsheet's workbook given where a text is wanted (a .xlsx or .ods is a ZIP
// archive, an old .xls an OLE compound file), whatever the file is called; nullopt for any other
// bytes. Read as text it would give a mistake about its encoding, or pages of binary.
std::optional<std::string> WorkbookMessage(std::string_view bytes);

// Mistakes that a bank's source and an answers' source share, in the reader's language: a quoted
// field not closed on its line, and a character (`character` in UTF-8, code point `c`) that
// Windows-1251 has no byte for.
std::string UnclosedQuote();
std::string NotInWindows1251(std::string_view character, char32_t c);

// The 1-based column of byte `offset` of a source line: characters in UTF-8, bytes otherwise.
std::size_t SourceColumn(std::string_view line, std::size_t offset, SourceEncoding encoding);

// A source in UTF-16 with its byte order mark, as UTF-8. A unit that cannot be read (half a
// surrogate pair, an odd last byte) is a mistake at its line and column; the result is then false.
bool DecodeUtf16(std::string_view bytes, std::string &utf8, SourceProblems &problems);

// A question bank as a teacher writes it: one question a line, "section<TAB>answer<TAB>text",
// blank lines and lines starting with "#" ignored, or as a spreadsheet saves it: fields in quotes
// (a doubled quote inside standing for one), comments in quotes, empty columns after the text,
// rows of empty cells, UTF-16 with a byte order mark, ';' or ',' for the tabs in a CSV export.
// Turns it into the scrambled question file the program reads.
class BankSource {
public:
    static constexpr int kSections = QuestionFile::kSections;

    // Reads a source in UTF-8 or Windows-1251 (Detect: valid UTF-8 is UTF-8, anything else is
    // Windows-1251, unless some lines are UTF-8 and others are not, which is a mistake). Returns
    // false when a line is wrong; the problems name their line and column, and the bank is not
    // to be used. A source in UTF-16 is refused as a whole.
    bool Parse(std::string_view bytes, SourceEncoding encoding, SourceProblems &problems);
    // Reads the rows of a spreadsheet's sheet, each cell the UTF-8 text the sheet shows: the same
    // reading as the rows of its tab-separated export. A problem's line is the row, its column
    // the cell's column, both from 1.
    bool ParseRows(const std::vector<std::vector<std::string>> &rows, SourceProblems &problems);

    // The encoding the source was read in; a UTF-16 source reads as UTF-8.
    SourceEncoding encoding() const { return m_encoding; }
    bool readAsUtf16() const { return m_utf16; }
    std::size_t questionCount() const { return m_questions.size(); }
    const QuestionFile::SectionCounts &sectionCounts() const { return m_sectionCounts; }

    // The question file: the six section counts on one line, then the questions section by
    // section (in source order within a section), each as a scrambled text line and a scrambled
    // answer line; Windows-1251, every line ended with CR LF.
    void WriteQuestionFile(std::ostream &out) const;

    // A question as the question file holds it, by its ordinal there: its source line and its
    // Windows-1251 text.
    struct Placed {
        std::size_t line = 0;
        std::string_view text;
        std::int32_t answer = 0;
    };
    std::vector<Placed> QuestionsInFileOrder() const;

    // One field of a source line: its text with the quotes a spreadsheet puts around it taken
    // off, and where each of its bytes stood in the line, for the columns of a message.
    struct Field {
        std::string text;
        std::size_t start = 0; // offset in the line of the field's first byte
        std::size_t end = 0;   // offset in the line of the tab after it, or the line's end
        bool quoted = false;
        std::vector<std::size_t> at; // quoted only: the line offset of each byte of `text`

        std::size_t Offset(std::size_t i) const
        {
            if (!quoted)
                return start + i;
            return i < at.size() ? at[i] : end;
        }
    };

    // Splits a source line into its fields at `separator` (a tab, ';' or ','), spreadsheet quotes
    // taken off; `fail` is called with the byte offset and the message of a mistake, and the
    // result is then false. With `unclosed`, a quoted field not closed on its line is no mistake
    // of its own: its quote's offset is left there (npos otherwise), for FollowQuotedCell.
    static bool SplitFields(std::string_view line, std::vector<Field> &fields,
                            const std::function<void(std::size_t, std::string)> &fail,
                            char separator = '\t', std::size_t *unclosed = nullptr);

    // A quoted cell that opens at `open` in `bytes` and goes on over line breaks, as a spreadsheet
    // writes a cell that holds one (Alt+Enter): where the line that closes it ends (npos at the
    // end of the bytes) and how many line breaks the cell holds. nullopt when no closing quote
    // followed by the end of a field comes within a few lines, and the quote is a plain mistake.
    struct CellOverLines {
        std::size_t lineEnd = 0;
        std::size_t lineBreaks = 0;
    };
    static std::optional<CellOverLines> FollowQuotedCell(std::string_view bytes, std::size_t open,
                                                         char separator);

    // The separator of a source's columns, as its first lines show it: a tab, or the ';' or ','
    // a spreadsheet's CSV export puts after the section number; a tab when nothing tells.
    static char DetectSeparator(std::string_view bytes);
    char separator() const { return m_separator; }

private:
    struct Question {
        std::size_t offset = 0; // of the Windows-1251 text in m_texts
        std::size_t length = 0;
        std::int32_t answer = 0;
        int section = 0;
        std::size_t line = 0; // in the source, from 1
    };

    // The questions' places in the question file: source index by question ordinal.
    std::vector<std::uint32_t> FileOrder() const;

    // Reads one line; a quoted field not closed on it leaves its quote's offset in `unclosed`.
    void ParseLine(std::string_view line, std::size_t lineNumber, SourceProblems &problems,
                   std::size_t &unclosed);
    // Reads the fields of a line (or a row) split into m_fields.
    void ParseFields(std::string_view line, std::size_t lineNumber, SourceProblems &problems);
    // The column of a message for byte `offset` of `line`: in characters for a text source,
    // the cell's column for a sheet's row.
    std::size_t Column(std::string_view line, std::size_t offset) const;
    // A number field of `line` from 1 to `high` into `value`; false, with the problem, when it
    // is missing (the message `missing`) or not such a number (`wrong`, whose "%1" gets the
    // field).
    bool ParseNumber(const Field &field, std::string_view line, std::size_t lineNumber,
                     const char *missing, const char *wrong, std::int64_t high, std::int64_t &value,
                     SourceProblems &problems);
    bool ParseText(const Field &field, std::string_view line, std::size_t lineNumber,
                   SourceProblems &problems);

    SourceEncoding m_encoding = SourceEncoding::Detect;
    bool m_utf16 = false;
    char m_separator = '\t';
    bool m_fromRows = false;
    std::vector<Field> m_fields; // the fields of the line being read, kept for their memory
    std::string m_texts;
    std::vector<Question> m_questions;
    QuestionFile::SectionCounts m_sectionCounts{};
};

} // namespace tavelin::tools
