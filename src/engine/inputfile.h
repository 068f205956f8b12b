#pragma once

#include "openfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavelin {

// An outside input file (configuration, bank, answer list, pictures) open for reading.
//
// Only a regular file is taken: a device, a FIFO or a socket is refused with the run-time's
// "File access denied" before anything is read, and the opening never waits for a writer. A
// failed opening raises InOutError with the code of the host's error, naming the file.
class InputFile {
public:
    explicit InputFile(const std::string &path);

    // The size the file system gave at opening; the file may still grow or shrink.
    std::int64_t reportedSize() const { return m_reportedSize; }

    // Reads from the current position to the end of the file, but never more than `limit`
    // bytes whatever size the file claims. `more`, when given, tells whether the file held
    // bytes beyond the limit. Raises InOutError when the host fails a read.
    std::string Read(std::size_t limit, bool *more = nullptr);

private:
    std::string m_path;
    FileDescriptor m_fd;
    std::int64_t m_reportedSize = 0;
};

} // namespace tavelin
