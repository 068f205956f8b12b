#pragma once

#include "ioerror.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace tavelin {

// An open file descriptor that closes itself: every file the program and the tools open is held
// by one, so that no error path, thrown allocation included, leaves a descriptor behind.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1);
    // Closes the descriptor and reports a failure of the close itself (a network file system may
    // report a failed write only there): the errno, or 0.
    int Close();

private:
    int m_fd = -1;
};

// What a name turned out to be when it was opened.
enum class FileKind {
    Regular,
    Folder,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    SymbolicLink, // only where links are not followed: the program's own files
    Other,
};
FileKind KindOf(mode_t mode);

// A file that could not be opened or read, or was refused: an InOutError for the program, with
// what the tools need to word it their own way.
class FileError : public InOutError {
public:
    // Refused for what it is (a folder, a device, a FIFO, a socket): "File access denied".
    FileError(FileKind kind, const std::string &path)
        : InOutError(IoCode::AccessDenied, path), m_kind(kind)
    {}
    // The system's refusal.
    FileError(int errnum, const std::string &path)
        : InOutError(CodeFromErrno(errnum), path), m_errno(errnum)
    {}

    // The system's error number, 0 when the file was refused for its kind.
    int systemError() const { return m_errno; }
    // Set when the name is there but is no regular file.
    std::optional<FileKind> kind() const { return m_kind; }

private:
    int m_errno = 0;
    std::optional<FileKind> m_kind;
};

// A file larger than a limit of sizelimits.h; raised at opening, before anything is read or
// allocated for it, and by a reader that finds the file grown past the limit meanwhile.
class FileTooLargeError : public FileContentError {
public:
    FileTooLargeError(const std::string &path, std::uint64_t size, std::uint64_t limit);

    std::uint64_t size() const { return m_size; }
    std::uint64_t limit() const { return m_limit; }

private:
    std::uint64_t m_size;
    std::uint64_t m_limit;
};

// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_APPEND, ... ; O_CLOEXEC and O_NOCTTY are always
// added) without ever waiting: a FIFO without a writer or reader, or a device waiting for a
// carrier, opens at once or fails, and the descriptor blocks again once open, as a regular
// file's always does. `status` gets what the name is. Raises FileError; a socket, which
// cannot be opened at all, is refused for its kind.
FileDescriptor OpenWithoutWaiting(const std::string &path, int flags, struct stat &status,
                                  mode_t creationMode = 0);

// What a file is opened for.
enum class OpenFor {
    Reading,
    // Appending to a file that must exist, with read access too: the results log, whose
    // end-of-file mark is looked for and cut before each record.
    Appending,
    // The same for a file of the program's own, made (its owner's alone) when missing. A name
    // that is a symbolic link is refused, never followed: the file is written unasked, and a link
    // would point those writes anywhere, the results log included.
    AppendingOrCreating,
    // A file of the program's own that must exist, opened like AppendingOrCreating.
    AppendingToOwn,
};

struct OpenedFile {
    FileDescriptor fd;
    std::uint64_t size = 0; // the size when opened; the file may still grow or shrink
};

inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// The one way the program and the tools open a file they read or append to: a regular file
// only (a folder, a device, a FIFO or a socket is "File access denied", at once), never
// blocking, an empty name "File not found", and the path in every error. A file larger than
// `maxBytes` raises FileTooLargeError before anything is read.
OpenedFile OpenRegularFile(const std::string &path, OpenFor purpose,
                           std::uint64_t maxBytes = kNoSizeLimit);

// Reads up to n bytes; 0 at the end of the file. Raises FileError naming `path` on failure.
std::size_t ReadSome(int fd, char *into, std::size_t n, const std::string &path);

// Reads up to `want` bytes from `offset` on, fewer only where the file ends, leaving the file's
// position alone. Raises FileError naming `path` on failure.
std::size_t ReadAt(int fd, char *into, std::size_t want, off_t offset, const std::string &path);

} // namespace tavelin
