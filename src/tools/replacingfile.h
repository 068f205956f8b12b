#pragma once

#include <fstream>
#include <string>

namespace tavelin::tools {

// Writes a file through a temporary file in the same folder and renames it over the target only
// when everything has been written, so that a failed run never leaves a half-written file and an
// older file of that name stays as it was.
class ReplacingFile {
public:
    // Creates the temporary file; raises ToolError when the folder does not take it.
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    std::ostream &stream() { return m_stream; }
    // Flushes the text to disk and puts it in the target's place; raises ToolError on failure.
    void Commit();

private:
    std::string m_target;
    std::string m_temporary;
    std::ofstream m_stream;
    bool m_committed = false;
};

} // namespace tavelin::tools
