#pragma once

#include "notelist.h"
#include "textreader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavelin::tools {

// One test as the results log records it. Texts are Windows-1251, as the log holds them.
struct ResultRecord {
    std::size_t line = 0; // the record's first line, from 1
    std::string date;
    std::string time;
    std::string name;
    std::string classBand;
    std::string thirdField;
    std::int32_t questionCount = 0;
    std::int32_t score = 0;
};

// Reads the eight-line records of a results log one at a time. The log is Windows-1251; a line
// ends at CR LF, a lone CR or a lone LF, the last line may lack its line end, and a byte 26 ends
// the readable text. A damaged record (a missing line, a wrong label, a count that is not a
// number) is noted with its line number and skipped, and so are stray lines between records.
class ResultsLogReader {
public:
    // Raises ToolError when the log cannot be opened.
    explicit ResultsLogReader(const std::string &path);

    // The next whole record; false at the end of the log.
    bool Next(ResultRecord &record, NoteList &notes);

private:
    bool ReadLine(std::string &line, std::size_t &number);
    void Unread(std::string line, std::size_t number);
    bool ReadRest(ResultRecord &record, NoteList &notes);
    void SkipDamaged(std::string line, std::size_t number);

    std::string m_path;
    TextReader m_file;
    std::string m_chunk; // a line as the program's reader gives it, split at LF below
    std::size_t m_chunkPos = std::string::npos;
    std::size_t m_lineNumber = 0;
    std::optional<std::pair<std::string, std::size_t>> m_unread;
    bool m_endChecked = false;
};

} // namespace tavelin::tools
