#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tavelin {

// Appends to an existing 8-bit text file, the way the results log is written. The file must
// exist: it is never created. Several workstations may share one file, so each piece is written
// whole while an advisory lock on the file is held.
class TextAppender {
public:
    static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

    // Opens the file for appending; raises InOutError when it cannot be opened ("File not
    // found" for a missing file or an empty name).
    explicit TextAppender(const std::string &path);
    ~TextAppender();
    TextAppender(const TextAppender &) = delete;
    TextAppender &operator=(const TextAppender &) = delete;

    // Locks the file, cuts it at the first byte 26 (Ctrl-Z) within its last 128 bytes, writes
    // `bytes` at its end in one piece and unlocks it. Raises InOutError when the lock is not
    // granted within `lockWait` ("File access denied") or the write fails (ENOSPC gives "Disk
    // full"); a write that fails part of the way is taken back, so the file never holds a
    // piece in part. A regular file is synced to its disk before Append returns.
    void Append(std::string_view bytes, std::chrono::milliseconds lockWait = kDefaultLockWait);

private:
    int m_fd = -1;
};

} // namespace tavelin
