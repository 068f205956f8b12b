#pragma once

#include "fileio.h"

#include <memory>
#include <ostream>
#include <string>

namespace tavelin::tools {

// Where a tool writes its output file.
//  - A regular file, or a name that does not exist yet: written to a temporary file in the same
//    folder, which is renamed over the target only when everything has been written, so that a
//    failed run never leaves a half-written file and an older file of that name stays as it was.
//  - A symbolic link: followed, and the file it leads to is replaced in the same way; the link
//    stays a link. A link that leads nowhere gets its file.
//  - A character device (/dev/null, a terminal) or a FIFO with a reader, and the standard streams
//    of the process (/dev/stdout): written directly. A FIFO that nobody reads is refused rather
//    than waited for.
//  - A folder, a disk device or a socket: refused.
class ReplacingFile {
public:
    // Opens the output; raises ToolError when it cannot be written or is refused.
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    std::ostream &stream() { return *m_stream; }
    // True when the output is where the process's standard output goes (-o /dev/stdout), so that
    // nothing else is to be written there.
    bool isStandardOutput() const { return m_isStandardOutput; }
    // Makes sure that everything reached its place: flushes the text to disk and puts it in the
    // target's place, or closes the device; raises ToolError on failure.
    void Commit();

private:
    void Open();
    void OpenDirect(const std::string &path, bool append);
    void OpenTemporary(const std::string &path);
    [[noreturn]] void Fail(int errnum) const;

    std::string m_target;   // as the user named it, for messages
    std::string m_replaced; // the file the temporary file replaces; empty when written directly
    std::string m_temporary;
    FileDescriptor m_fd;
    std::unique_ptr<DescriptorStream> m_stream;
    bool m_isStandardOutput = false;
    bool m_committed = false;
};

} // namespace tavelin::tools
