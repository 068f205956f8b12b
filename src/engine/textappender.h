#pragma once

#include "openfile.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tavelin {

// Appends to an 8-bit text file, the way the results log is written. The results log must
// exist: it is never created; a file of the program's own may be created on the first append.
// Several workstations may share one file, so each piece is written whole while an advisory
// lock on the file is held. Every InOutError it raises names the file.
class TextAppender {
public:
    static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

    enum class Creation {
        MustExist,       // a missing file is "File not found"
        CreateIfMissing, // a missing file is created, readable and writable by its owner only
    };

    // Opens the file for appending; raises InOutError when it cannot be opened ("File not
    // found" for a missing file or an empty name, unless the file may be created; a missing
    // folder is never created). A folder, a FIFO, a socket, a block device and a file that may
    // be written but not read (its end-of-file mark could not be cut) are "File access denied",
    // at once: nothing waits for a reader.
    explicit TextAppender(const std::string &path, Creation creation = Creation::MustExist);

    // Locks the file, cuts it at the first byte 26 (Ctrl-Z) within its last 128 bytes, writes
    // `bytes` at its end in one piece and unlocks it. Raises InOutError when the lock is not
    // granted within `lockWait` ("File access denied") or the write fails (ENOSPC gives "Disk
    // full"); a write that fails part of the way is taken back, so the file never holds a
    // piece in part. A regular file is synced to its disk before Append returns.
    void Append(std::string_view bytes, std::chrono::milliseconds lockWait = kDefaultLockWait);

    // Locks the file, hands all that it holds to `take` and, once `take` has returned, empties
    // the file and syncs it to its disk; the lock keeps other appenders out all the while. An
    // error raised by `take` leaves the file as it was. For a file that is not a regular file
    // `take` gets nothing and nothing is emptied.
    void Drain(const std::function<void(std::string_view)> &take,
               std::chrono::milliseconds lockWait = kDefaultLockWait);

private:
    std::string m_path;
    FileDescriptor m_fd;
};

} // namespace tavelin
