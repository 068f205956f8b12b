#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavelin {

// An outside input file (configuration, bank, answer list, pictures) open for reading.
//
// Only a regular file is taken: a device, a FIFO or a socket is refused with the run-time's
// "File access denied" before anything is read, and the opening never waits for a writer. A
// failed opening raises InOutError with the code of the host's error.
class InputFile {
public:
    explicit InputFile(const std::string &path);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The size the file system gave at opening; the file may still grow or shrink.
    std::int64_t reportedSize() const { return m_reportedSize; }

    // Reads from the current position to the end of the file, but never more than `limit`
    // bytes whatever size the file claims. `more`, when given, tells whether the file held
    // bytes beyond the limit. Raises InOutError when the host fails a read.
    std::string Read(std::size_t limit, bool *more = nullptr);

private:
    int m_fd = -1;
    std::int64_t m_reportedSize = 0;
};

// The contents of a whole input file, up to `limit` bytes.
struct InputFileContents {
    std::string bytes;
    bool complete = true; // false: the file is longer than the limit, and `bytes` is its start
};

// Opens `path` as an InputFile and reads it up to `limit` bytes.
InputFileContents ReadInputFile(const std::string &path, std::size_t limit);

} // namespace tavelin
