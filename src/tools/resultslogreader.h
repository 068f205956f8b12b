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
    // editor) is read as such, through a Windows-1251 copy, and noted with the first record.
    explicit ResultsLogReader(const std::string &path);
    bool readAsUtf8() const { return !m_copy.name.empty(); }

    // The next whole record; false at the end of the log. Raises ToolError when the log cannot
    // be read.
    bool Next(ResultRecord &record, NoteList &notes);
    // The same, with each note also handed, as the parser gives it, to `also`.
    bool Next(ResultRecord &record, NoteList &notes, const ResultsLogParser::NoteSink &also);
    // The line the record last read begins on, counted from 1.
    std::size_t line() const { return m_line; }

private:
    std::string m_path;
    // The Windows-1251 copy of a UTF-8 log, removed with the reader.
    struct TemporaryFile {
        std::string name;
        TemporaryFile(std::string file) : name(std::move(file)) {}
        ~TemporaryFile();
        TemporaryFile(const TemporaryFile &) = delete;
        TemporaryFile &operator=(const TemporaryFile &) = delete;
    };
    TemporaryFile m_copy;
    ResultsLogParser m_parser;
    bool m_noted = false;
    std::size_t m_line = 0;
};

// A note of the parser as the tool shows it.
std::string NoteText(const ResultsLogNote &note);

} // namespace tavelin::tools
