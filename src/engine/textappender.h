#pragma once

#include "openfile.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavelin {

// Called about every 20 ms while another program holds the lock of a file waited for, so that a
// window can say why nothing happens.
using LockWaitObserver = std::function<void()>;

// The lock of a shared file was not granted in time: another program (another workstation on a
// shared log) held it all the while. "File access denied" for the run-time, with the file.
class FileBusyError : public InOutError {
public:
    FileBusyError(const std::string &path, std::chrono::milliseconds waited)
        : InOutError(IoCode::AccessDenied, path), m_waited(waited)
    {}
    std::chrono::milliseconds waited() const { return m_waited; }

private:
    std::chrono::milliseconds m_waited;
};

// Appends to an 8-bit text file, the way the results log is written. The results log must
// exist: it is never created; a file of the program's own may be created on the first append.
// Several workstations may share one file, so each piece is written whole while an advisory
// lock on the file is held. Every InOutError it raises names the file.
class TextAppender {
public:
    static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

    enum class Creation {
        MustExist, // a missing file is "File not found"
        // A file of the program's own: a missing file is created, readable and writable by its
        // owner only; a symbolic link is refused, never followed.
        CreateIfMissing,
        // A file of the program's own that must exist; a symbolic link is refused.
        OwnMustExist,
    };

    // Opens the file for appending; raises InOutError when it cannot be opened ("File not
    // found" for a missing file or an empty name, unless the file may be created; a missing
    // folder is never created). A folder, a FIFO, a socket, a block device and a file that may
    // be written but not read (its end-of-file mark could not be cut) are "File access denied",
    // at once: nothing waits for a reader.
    explicit TextAppender(const std::string &path, Creation creation = Creation::MustExist);

    class Locked;

    // Locks the file for a series of writes and cuts it at the first byte 26 (Ctrl-Z) within
    // its last 128 bytes. Raises FileBusyError when the lock is not granted within `lockWait`;
    // `waiting` is called meanwhile.
    Locked Lock(std::chrono::milliseconds lockWait = kDefaultLockWait,
                const LockWaitObserver &waiting = {});

    // Locks the file, writes `bytes` at its end in one piece, syncs it and unlocks it. Raises
    // InOutError when the lock is not granted in time (FileBusyError) or the write fails (ENOSPC
    // gives "Disk full"); a write or sync that fails takes the piece back, so the file never
    // holds a piece in part. A file that is no regular file (a device) is not synced.
    void Append(std::string_view bytes, std::chrono::milliseconds lockWait = kDefaultLockWait,
                const LockWaitObserver &waiting = {});

    const std::string &path() const { return m_path; }
    int fd() const { return m_fd.get(); }

private:
    std::string m_path;
    FileDescriptor m_fd;
};

// The file locked, with what it held when locked; unlocked when destroyed. Writes go to its end.
class TextAppender::Locked {
public:
    Locked(Locked &&other) noexcept;
    Locked &operator=(Locked &&) = delete;
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    ~Locked();

    bool regular() const { return m_regular; }
    // Where the file ended when locked (after a cut Ctrl-Z): what was there before this lock.
    off_t start() const { return m_start; }
    // Where it ends now.
    off_t end() const { return m_end; }

    // Writes `bytes` at the end in one piece. A write that fails part of the way is taken back,
    // so that the file ends where it did before; raises InOutError.
    void Write(std::string_view bytes);
    // Syncs what was written to the disk. A regular file whose data may not have reached the
    // disk is cut back to start() (nothing written under this lock stays) and InOutError is
    // raised; a file that cannot be synced at all (a device) is left as it is.
    void Sync();
    // Cuts a regular file back to `to` (at least start()).
    void TakeBackTo(off_t to);
    // Empties a regular file, all that it held when locked included, and syncs it; raises
    // InOutError.
    void Empty();

private:
    friend class TextAppender;
    Locked(TextAppender &file, std::chrono::milliseconds lockWait, const LockWaitObserver &waiting);

    TextAppender *m_file;
    bool m_locked = false; // false also where the file system has no locks
    bool m_regular = false;
    off_t m_start = 0;
    off_t m_end = 0;
};

// Reads up to `want` bytes of the file open as `fd` (open for reading) from `offset` on, fewer
// only where it ends, while holding a shared lock of the whole file for this one read alone: the
// lock a TextAppender takes to write waits at most for the read, and the read sees a piece
// written under that lock whole or not at all. Readers do not hold each other up. Waits up to
// `lockWait` while a writer holds its lock and returns nothing when it held it all the while.
// Where the file system has no locks, reads without one. Raises FileError naming `path` when
// the read fails.
std::optional<std::size_t> ReadUnderSharedLock(int fd, char *into, std::size_t want, off_t offset,
                                               const std::string &path,
                                               std::chrono::milliseconds lockWait);

} // namespace tavelin
