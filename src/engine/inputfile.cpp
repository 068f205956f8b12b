#include "inputfile.h"

#include "ioerror.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin {

InputFile::InputFile(const std::string &path)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one for ever.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        // A socket cannot be opened at all (ENXIO): refused like a device.
        throw errno == ENXIO ? InOutError(IoCode::AccessDenied) : InOutError::FromErrno(errno);
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw InOutError::FromErrno(error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(m_fd);
        throw InOutError::FromErrno(EISDIR);
    }
    // A device, a FIFO or a socket has no end one can rely on (/dev/zero never ends, a FIFO
    // waits for its writer): not an input file.
    if (!S_ISREG(status.st_mode)) {
        ::close(m_fd);
        throw InOutError(IoCode::AccessDenied);
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw InOutError::FromErrno(error);
    }
    m_reportedSize = static_cast<std::int64_t>(status.st_size);
}

InputFile::~InputFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string InputFile::Read(std::size_t limit, bool *more)
{
    std::string bytes;
    // The reported size only sizes the first buffer; the limit bounds what is read.
    const auto expected = static_cast<std::size_t>(std::max<std::int64_t>(m_reportedSize, 0));
    bytes.resize(std::min(limit, expected) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) {
                break; // one byte past the limit proves there is more
            }
            bytes.resize(std::min(limit + 1, std::max<std::size_t>(filled * 2, 4096)));
        }
        const ssize_t got = ::read(m_fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw InOutError::FromErrno(errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (more != nullptr) {
        *more = filled > limit;
    }
    bytes.resize(std::min(filled, limit));
    return bytes;
}

InputFileContents ReadInputFile(const std::string &path, std::size_t limit)
{
    InputFile file(path);
    InputFileContents contents;
    bool more = false;
    contents.bytes = file.Read(limit, &more);
    contents.complete = !more;
    return contents;
}

} // namespace tavelin
