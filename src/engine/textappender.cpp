#include "textappender.h"

#include "ioerror.h"
#include "openfile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavelin {
namespace {

constexpr char kCtrlZ = 26;
constexpr off_t kCtrlZWindow = 128;
constexpr std::chrono::milliseconds kLockPoll{20};

enum class LockResult { Locked, Busy, Unsupported };

LockResult TryLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however it grows
    int rc = 0;
#ifdef F_OFD_SETLK
    // Locks of the open file itself, so nothing else in this process can drop them by closing
    // another descriptor of the same file.
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 && errno == EINVAL) {
        do {
            rc = ::fcntl(fd, F_SETLK, &lock);
        } while (rc < 0 && errno == EINTR);
    }
#else
    do {
        rc = ::fcntl(fd, F_SETLK, &lock);
    } while (rc < 0 && errno == EINTR);
#endif
    if (rc == 0)
        return LockResult::Locked;
    if (errno == EACCES || errno == EAGAIN)
        return LockResult::Busy;
    // A file system without locks (or a device): the single write is still one piece.
    return LockResult::Unsupported;
}

class FileLock {
public:
    FileLock(int fd, std::chrono::milliseconds wait, const std::string &path) : m_fd(fd)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const LockResult result = TryLock(fd, F_WRLCK);
            if (result == LockResult::Locked) {
                m_locked = true;
                return;
            }
            if (result == LockResult::Unsupported)
                return;
            if (std::chrono::steady_clock::now() >= deadline)
                throw InOutError(IoCode::AccessDenied, path);
            std::this_thread::sleep_for(kLockPoll);
        }
    }
    ~FileLock()
    {
        if (m_locked)
            TryLock(m_fd, F_UNLCK);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd;
    bool m_locked = false;
};

// Reads up to `want` bytes from `offset` on; fewer only where the file ends.
std::size_t ReadAt(int fd, char *into, std::size_t want, off_t offset, const std::string &path)
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, into + got, want - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw InOutError::FromErrno(errno, path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Cuts a regular file at the first Ctrl-Z within its last 128 bytes. Returns the file's size
// afterwards, where the new text begins.
off_t CutAtCtrlZ(int fd, off_t size, const std::string &path)
{
    const off_t from = size > kCtrlZWindow ? size - kCtrlZWindow : 0;
    std::array<char, kCtrlZWindow> tail{};
    const std::size_t got =
        ReadAt(fd, tail.data(), static_cast<std::size_t>(size - from), from, path);
    const void *ctrlZ = std::memchr(tail.data(), kCtrlZ, got);
    if (!ctrlZ)
        return size;
    const off_t cut = from + (static_cast<const char *>(ctrlZ) - tail.data());
    if (::ftruncate(fd, cut) < 0)
        throw InOutError::FromErrno(errno, path);
    return cut;
}

// Reads `size` bytes from the start of a file.
std::string ReadWhole(int fd, off_t size, const std::string &path)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.resize(ReadAt(fd, bytes.data(), bytes.size(), 0, path));
    return bytes;
}

} // namespace

TextAppender::TextAppender(const std::string &path, Creation creation) : m_path(path)
{
    // Read access too, for the look at the file's last bytes: a log the user may write but not
    // read cannot have its end-of-file mark found and cut, and is refused like any log that
    // cannot be opened, so that the record is kept elsewhere rather than written after a Ctrl-Z
    // where no reader sees it. The log is never created.
    struct stat st {};
    try {
        m_fd = OpenWithoutWaiting(path, O_RDWR | O_APPEND, st);
    } catch (const FileError &error) {
        if (error.systemError() != ENOENT || creation != Creation::CreateIfMissing)
            throw;
        m_fd = OpenRegularFile(path, OpenFor::AppendingOrCreating).fd;
        return;
    }
    // A FIFO or a socket is nobody's log: a reader that never comes would hold the record, and
    // one that goes would take it away. Block devices are no log either. A character device is
    // written as it is (/dev/full reports a full disk as a real one would); the check before a
    // test (CheckResultsLog) refuses every device as a results log.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode))
        throw FileError(KindOf(st.st_mode), path);
}

void TextAppender::Append(std::string_view bytes, std::chrono::milliseconds lockWait)
{
    FileLock lock(m_fd.get(), lockWait, m_path);

    struct stat st {};
    if (::fstat(m_fd.get(), &st) < 0)
        throw InOutError::FromErrno(errno, m_path);
    const bool regular = S_ISREG(st.st_mode);
    off_t start = 0;
    if (regular) {
        start = st.st_size;
        if (st.st_size > 0)
            start = CutAtCtrlZ(m_fd.get(), st.st_size, m_path);
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Take back what reached the file, while the lock still keeps others out.
            if (regular && written > 0) {
                while (::ftruncate(m_fd.get(), start) < 0 && errno == EINTR) {
                }
            }
            throw InOutError::FromErrno(error, m_path);
        }
        written += static_cast<std::size_t>(n);
    }
    // The record must outlive a power cut right after the program goes on (a room is often
    // switched off at the end of a lesson). A file that cannot be synced at all (a device)
    // is left as it is; one whose data may not have reached the disk loses the piece, so that
    // the caller can keep it elsewhere instead.
    if (regular && ::fdatasync(m_fd.get()) < 0 && errno != EINVAL) {
        const int error = errno;
        while (::ftruncate(m_fd.get(), start) < 0 && errno == EINTR) {
        }
        throw InOutError::FromErrno(error, m_path);
    }
}

void TextAppender::Drain(const std::function<void(std::string_view)> &take,
                         std::chrono::milliseconds lockWait)
{
    FileLock lock(m_fd.get(), lockWait, m_path);

    struct stat st {};
    if (::fstat(m_fd.get(), &st) < 0)
        throw InOutError::FromErrno(errno, m_path);
    if (!S_ISREG(st.st_mode)) {
        take({});
        return;
    }
    if ((::fcntl(m_fd.get(), F_GETFL) & O_ACCMODE) != O_RDWR)
        throw InOutError(IoCode::AccessDenied, m_path);
    const std::string held = ReadWhole(m_fd.get(), st.st_size, m_path);
    take(held);
    if (held.empty())
        return;
    // Emptied, not removed: another process may be waiting for the lock on this very file.
    int rc = 0;
    do {
        rc = ::ftruncate(m_fd.get(), 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 || ::fsync(m_fd.get()) < 0)
        throw InOutError::FromErrno(errno, m_path);
}

} // namespace tavelin
