#pragma once

#include "notelist.h"
#include "resultrecord.h"

#include <cstddef>
#include <string>

namespace tavelin::tools {

// Reads the records of a results log one at a time with the engine's parser (ResultsLogParser),
// and words what it skips for the terminal, each note with its line number.
class ResultsLogReader {
public:
    // Raises ToolError when the log cannot be opened. A log that is UTF-8 (saved again by an
    // editor) is read as such, converted to Windows-1251 a chunk at a time on its way to the
    // parser, and noted with the first record. The log is opened once.
    explicit ResultsLogReader(const std::string &path);
    bool readAsUtf8() const { return m_utf8; }

    // The next whole record; false at the end of the log. Raises ToolError when the log cannot
    // be read.
    bool Next(ResultRecord &record, NoteList &notes);
    // The same, with each note also handed, as the parser gives it, to `also`.
    bool Next(ResultRecord &record, NoteList &notes, const ResultsLogParser::NoteSink &also);
    // The line the record last read begins on, counted from 1.
    std::size_t line() const { return m_line; }

private:
    std::string m_path;
    bool m_utf8 = false; // set while m_parser is made, so declared before it
    ResultsLogParser m_parser;
    bool m_noted = false;
    std::size_t m_line = 0;
};

// A note of the parser as the tool shows it.
std::string NoteText(const ResultsLogNote &note);

} // namespace tavelin::tools
