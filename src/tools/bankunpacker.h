#pragma once

#include "banksource.h"
#include "notelist.h"
#include "questionfile.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tavelin::tools {

// Turns a question file back into the source form that BankSource reads: one line per question,
// "section<TAB>answer<TAB>text", in file order, each ended with LF. Reads the file with the
// program's own reader.
class BankUnpacker {
public:
    // Reads the question file; raises ToolError when it cannot be read or its counts are not
    // whole numbers of 0 or more.
    explicit BankUnpacker(const std::string &path);
    ~BankUnpacker();

    // Writes the source in UTF-8 or Windows-1251 (Detect means UTF-8). Whatever pack would
    // refuse or the program would read differently is noted; the questions are written anyway,
    // as they stand.
    void Write(std::ostream &out, SourceEncoding encoding, NoteList &notes);

    std::int64_t questionCount() const { return m_total; }

private:
    std::string m_path;
    std::unique_ptr<QuestionFile> m_file;
    std::int64_t m_total = 0;
};

} // namespace tavelin::tools
