#pragma once

#include "banksource.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// Why an answer looks like a spreadsheet's reformatting of what the teacher typed: 1e3 shown as
// "1.00E+03", 12:30 as "12:30:00", 10% as "10.00%". The pupils would see the changed text. Empty
// when it does not look so.
std::string SpreadsheetReformatting(std::string_view answer);

// A first answer that is no answer and would move every answer number by one: the count line of
// an answer list, a whole number counting the `entries` - 1 after it when some of them are words,
// or a heading such as "Ответы" alone in its cell. `entry` gives each answer, in Windows-1251.
enum class ShiftingFirstEntry { None, CountLine, Heading };
ShiftingFirstEntry FirstEntryShifts(const std::function<std::string_view(std::size_t)> &entry,
                                    std::size_t entries);

// An answer list as a teacher writes it: one answer a line, in the order of the answer numbers,
// in UTF-8, Windows-1251 or UTF-16 with a byte order mark, as an editor or a spreadsheet saves it
// (a cell in quotes is unquoted, empty columns after it are ignored, lines starting with "#" are
// comments). Turns it into the answer-list
// file the program reads.
class AnswerSource {
public:
    // Reads the source; false when a line is wrong (every problem names its line and column).
    // Empty lines at the end are ignored; one before the last answer is a mistake, since it would
    // shift every answer number after it.
    bool Parse(std::string_view bytes, SourceEncoding encoding, SourceProblems &problems);

    // The encoding read; a UTF-16 source reads as UTF-8.
    SourceEncoding encoding() const { return m_encoding; }
    bool readAsUtf16() const { return m_utf16; }
    const std::vector<std::string> &answers() const { return m_answers; } // Windows-1251
    // The source line of each answer, from 1.
    const std::vector<std::size_t> &lines() const { return m_lines; }

    // The answer-list file: the count on its own line, then one answer a line, Windows-1251,
    // every line ended with CR LF.
    void WriteAnswerList(std::ostream &out) const;

private:
    // Settles the encoding the source is read in and leaves in `bytes` the text to read: a UTF-16
    // source decoded into `decoded`, a UTF-8 byte order mark and the end-of-file bytes 26 taken
    // off. False when a UTF-16 source cannot be decoded.
    bool TakeEncoding(std::string_view &bytes, SourceEncoding encoding, std::string &decoded,
                      SourceProblems &problems);

    // A first line that would move every answer number by one: the count line of a file that is
    // an answer list already, or a heading.
    void RefuseShiftingFirstLine(SourceProblems &problems) const;

    SourceEncoding m_encoding = SourceEncoding::Detect;
    bool m_utf16 = false;
    std::vector<std::string> m_answers;
    std::vector<std::size_t> m_lines;
};

} // namespace tavelin::tools
