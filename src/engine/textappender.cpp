#include "textappender.h"

#include "ioerror.h"
#include "openfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

// Takes a lock of the whole file (`type` F_WRLCK or F_RDLCK), waiting up to `wait`; false where
// the file system has no locks (the single write is still one piece).
bool TakeLock(int fd, std::chrono::milliseconds wait, const LockWaitObserver &waiting,
              const std::string &path, short type = F_WRLCK)
{
    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + wait;
    for (;;) {
        const LockResult result = TryLock(fd, type);
        if (result == LockResult::Locked)
            return true;
        if (result == LockResult::Unsupported)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw FileBusyError(path,
                                std::chrono::duration_cast<std::chrono::milliseconds>(now - began));
        if (waiting)
            waiting();
        std::this_thread::sleep_for(kLockPoll);
    }
}

// The size of the file as its server has it now. On a network file system fstat may answer
// from this computer's caches (the kernel's attribute cache, a client's own stat cache), up to
// about a second old: another computer's record appended meanwhile would be missing from it, and
// a cut at the end seen there would wipe that record out.
//
// A forced statx asks the server where the client honours the flag (NFS and SMB do; a FUSE
// client may still answer from a cache of its own). The end of the data from just before that
// size on (SEEK_HOLE) is asked of the server every time, and a log has no holes: the larger of
// the two is the file's end. On a local disk both give the size fstat gives.
off_t FreshSize(int fd, const std::string &path)
{
    off_t size = -1;
#ifdef STATX_SIZE
    struct statx sx {};
    int rc = 0;
    do {
        rc = ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0 && (sx.stx_mask & STATX_SIZE))
        size = static_cast<off_t>(sx.stx_size);
    else if (rc < 0 && errno != ENOSYS && errno != EINVAL && errno != EPERM)
        throw InOutError::FromErrno(errno, path);
#endif
    if (size < 0) {
        struct stat st {};
        if (::fstat(fd, &st) < 0)
            throw InOutError::FromErrno(errno, path);
        size = st.st_size;
    }
#ifdef SEEK_HOLE
    // Past the end seen (ENXIO) or where holes are unknown, the size stands.
    const off_t dataEnd = ::lseek(fd, size > 0 ? size - 1 : 0, SEEK_HOLE);
    if (dataEnd > size)
        size = dataEnd;
#endif
    return size;
}

// Where the file ends, after cutting it at the first Ctrl-Z within its last 128 bytes: where
// the new text begins.
//
// Nothing is cut unless the size and the tail agree: the tail is read past the end the server
// gave, after dropping this computer's cached pages of it, and a tail that ends before that end
// or goes on after it comes from a stale view (a client's cache of the file's content); the text
// is then appended after all there is, the Ctrl-Z left in place. A reader stops at it, but no
// record of another computer is cut, and the results reader says what follows the mark. The
// size stands as where the file ends either way: it is the server's word, and a longer tail is
// the stale one (a file another computer took a piece back from).
off_t CutAtCtrlZ(int fd, const std::string &path)
{
    const off_t size = FreshSize(fd, path);
    if (size == 0)
        return 0;
    const off_t from = size > kCtrlZWindow ? size - kCtrlZWindow : 0;
    const auto want = static_cast<std::size_t>(size - from);
    // Without this, a page cached before another computer's append could be read here.
    ::posix_fadvise(fd, from, 0, POSIX_FADV_DONTNEED);
    std::array<char, kCtrlZWindow + 1> tail{};
    const std::size_t got = ReadAt(fd, tail.data(), want + 1, from, path);
    if (got != want)
        return size;
    const void *ctrlZ = std::memchr(tail.data(), kCtrlZ, got);
    if (!ctrlZ)
        return size;
    const off_t cut = from + (static_cast<const char *>(ctrlZ) - tail.data());
    if (::ftruncate(fd, cut) < 0)
        throw InOutError::FromErrno(errno, path);
    return cut;
}

} // namespace

TextAppender::TextAppender(const std::string &path, Creation creation) : m_path(path)
{
    // Read access too, for the look at the file's last bytes: a log the user may write but not
    // read cannot have its end-of-file mark found and cut, and is refused like any log that
    // cannot be opened, so that the record is kept elsewhere rather than written after a Ctrl-Z
    // where no reader sees it. The log is never created.
    if (creation != Creation::MustExist) {
        m_fd = OpenRegularFile(path, creation == Creation::CreateIfMissing
                                         ? OpenFor::AppendingOrCreating
                                         : OpenFor::AppendingToOwn)
                   .fd;
        return;
    }
    struct stat st {};
    m_fd = OpenWithoutWaiting(path, O_RDWR | O_APPEND, st);
    // A FIFO or a socket is nobody's log: a reader that never comes would hold the record, and
    // one that goes would take it away. Block devices are no log either. A character device is
    // written as it is (/dev/full reports a full disk as a real one would); the check before a
    // test (CheckResultsLog) refuses every device as a results log.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode))
        throw FileError(KindOf(st.st_mode), path);
}

TextAppender::Locked TextAppender::Lock(std::chrono::milliseconds lockWait,
                                        const LockWaitObserver &waiting)
{
    return Locked(*this, lockWait, waiting);
}

void TextAppender::Append(std::string_view bytes, std::chrono::milliseconds lockWait,
                          const LockWaitObserver &waiting)
{
    Locked locked = Lock(lockWait, waiting);
    locked.Write(bytes);
    locked.Sync();
}

TextAppender::Locked::Locked(TextAppender &file, std::chrono::milliseconds lockWait,
                             const LockWaitObserver &waiting)
    : m_file(&file)
{
    const int fd = file.m_fd.get();
    m_locked = TakeLock(fd, lockWait, waiting, file.m_path);
    try {
        struct stat st {};
        if (::fstat(fd, &st) < 0)
            throw InOutError::FromErrno(errno, file.m_path);
        m_regular = S_ISREG(st.st_mode);
        // Where the file ends, from its server under the lock (never a cache): the cut, and
        // every later taking back, stay at or after it, so no other computer's record is cut.
        if (m_regular)
            m_start = CutAtCtrlZ(fd, file.m_path);
        m_end = m_start;
    } catch (...) {
        if (m_locked)
            TryLock(fd, F_UNLCK);
        throw;
    }
}

TextAppender::Locked::Locked(Locked &&other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_locked(std::exchange(other.m_locked, false)),
      m_regular(other.m_regular), m_start(other.m_start), m_end(other.m_end)
{}

TextAppender::Locked::~Locked()
{
    if (m_file && m_locked)
        TryLock(m_file->m_fd.get(), F_UNLCK);
}

void TextAppender::Locked::TakeBackTo(off_t to)
{
    if (!m_regular)
        return;
    to = std::max(to, m_start);
    while (::ftruncate(m_file->m_fd.get(), to) < 0 && errno == EINTR) {
    }
    m_end = to;
}

void TextAppender::Locked::Empty()
{
    if (!m_regular)
        return;
    const int fd = m_file->m_fd.get();
    int rc = 0;
    do {
        rc = ::ftruncate(fd, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 || ::fsync(fd) < 0)
        throw InOutError::FromErrno(errno, m_file->m_path);
    m_start = m_end = 0;
}

void TextAppender::Locked::Write(std::string_view bytes)
{
    const int fd = m_file->m_fd.get();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Take back what reached the file, while the lock still keeps others out.
            if (written > 0)
                TakeBackTo(m_end);
            throw InOutError::FromErrno(error, m_file->m_path);
        }
        written += static_cast<std::size_t>(n);
    }
    m_end += static_cast<off_t>(written);
}

void TextAppender::Locked::Sync()
{
    // The record must outlive a power cut right after the program goes on (a room is often
    // switched off at the end of a lesson). A file that cannot be synced at all (a device)
    // is left as it is; one whose data may not have reached the disk loses what was written,
    // so that the caller can keep it elsewhere instead.
    if (m_regular && ::fdatasync(m_file->m_fd.get()) < 0 && errno != EINVAL) {
        const int error = errno;
        TakeBackTo(m_start);
        throw InOutError::FromErrno(error, m_file->m_path);
    }
}

std::optional<std::size_t> ReadUnderSharedLock(int fd, char *into, std::size_t want, off_t offset,
                                               const std::string &path,
                                               std::chrono::milliseconds lockWait)
{
    bool locked = false;
    try {
        locked = TakeLock(fd, lockWait, {}, path, F_RDLCK);
    } catch (const FileBusyError &) {
        return std::nullopt;
    }
    try {
        const std::size_t got = ReadAt(fd, into, want, offset, path);
        if (locked)
            TryLock(fd, F_UNLCK);
        return got;
    } catch (...) {
        if (locked)
            TryLock(fd, F_UNLCK);
        throw;
    }
}

} // namespace tavelin
