#include "openfile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tavelin {

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int FileDescriptor::Close()
{
    if (m_fd < 0)
        return 0;
    // Linux releases the descriptor even when close fails: never retried.
    const int rc = ::close(std::exchange(m_fd, -1));
    return rc < 0 && errno != EINTR ? errno : 0;
}

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

FileTooLargeError::FileTooLargeError(const std::string &path, std::uint64_t size,
                                     std::uint64_t limit)
    : FileContentError(Kind::TooLarge,
                       "Файл слишком велик: " + std::to_string(size) +
                           " байт, а программа читает не больше " + std::to_string(limit) + " байт",
                       path),
      m_size(size), m_limit(limit)
{}

FileDescriptor OpenWithoutWaiting(const std::string &path, int flags, struct stat &status,
                                  mode_t creationMode)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throw FileError(ENOENT, path);
    FileDescriptor fd;
    do {
        fd.reset(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, creationMode));
    } while (!fd && errno == EINTR);
    if (!fd) {
        const int error = errno;
        // A folder opened for writing (EISDIR) is refused for what it is, as when read.
        if (error == EISDIR)
            throw FileError(FileKind::Folder, path);
        // O_NOFOLLOW met a link: say so rather than "too many levels of links".
        struct stat link {};
        if (error == ELOOP && (flags & O_NOFOLLOW) && ::lstat(path.c_str(), &link) == 0 &&
            S_ISLNK(link.st_mode))
            throw FileError(FileKind::SymbolicLink, path);
        // A socket cannot be opened at all (ENXIO): say what it is.
        struct stat named {};
        if (error == ENXIO && ::stat(path.c_str(), &named) == 0)
            throw FileError(KindOf(named.st_mode), path);
        throw FileError(error, path);
    }
    if (::fstat(fd.get(), &status) != 0)
        throw FileError(errno, path);
    const int current = ::fcntl(fd.get(), F_GETFL);
    if (current < 0 || ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK) != 0)
        throw FileError(errno, path);
    return fd;
}

namespace {

// Syncs the folder of a file just made, so that its name outlives a power cut together with
// what is then written into it.
void SyncFolderOf(const std::string &path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const FileDescriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
}

FileDescriptor OpenForPurpose(const std::string &path, OpenFor purpose, struct stat &status)
{
    switch (purpose) {
    case OpenFor::Reading:
        return OpenWithoutWaiting(path, O_RDONLY, status);
    case OpenFor::Appending:
        return OpenWithoutWaiting(path, O_RDWR | O_APPEND, status);
    case OpenFor::AppendingOrCreating:
        try {
            // O_EXCL never follows a link either.
            FileDescriptor fd =
                OpenWithoutWaiting(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL, status, 0600);
            SyncFolderOf(path);
            return fd;
        } catch (const FileError &error) {
            // Made meanwhile by another process, or there all along: opened as it is.
            if (error.systemError() != EEXIST)
                throw;
        }
        return OpenWithoutWaiting(path, O_RDWR | O_APPEND | O_NOFOLLOW, status);
    case OpenFor::AppendingToOwn:
        return OpenWithoutWaiting(path, O_RDWR | O_APPEND | O_NOFOLLOW, status);
    }
    throw FileError(EINVAL, path);
}

} // namespace

OpenedFile OpenRegularFile(const std::string &path, OpenFor purpose, std::uint64_t maxBytes)
{
    struct stat status {};
    OpenedFile opened{OpenForPurpose(path, purpose, status), 0};
    // A folder, a device, a FIFO or a socket has no end one can rely on (/dev/zero never ends,
    // a FIFO waits for its writer, a reader that goes takes a record with it).
    if (!S_ISREG(status.st_mode))
        throw FileError(KindOf(status.st_mode), path);
    opened.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    if (opened.size > maxBytes)
        throw FileTooLargeError(path, opened.size, maxBytes);
    return opened;
}

std::size_t ReadSome(int fd, char *into, std::size_t n, const std::string &path)
{
    ssize_t got = 0;
    do {
        got = ::read(fd, into, n);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw FileError(errno, path);
    return static_cast<std::size_t>(got);
}

std::size_t ReadAt(int fd, char *into, std::size_t want, off_t offset, const std::string &path)
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, into + got, want - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError(errno, path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace tavelin
