#include "fileio.h"

#include "toolerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {
namespace {

std::string Mebibytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// What a file is when it is not a regular file, for "cannot read X: it is ...".
const char *NotAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    return "it is not a regular file";
}

// Opens an input without waiting for anything: a FIFO opens at once, even without a writer, and
// so does a device that would wait for a carrier. Returns the descriptor of a regular file no
// larger than `maxBytes` (and blocking again, as a regular file always is), or -1 with errno set
// when the file cannot be opened; raises ToolError for anything else.
int OpenRegularInput(const std::string &path, std::uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A socket is not opened at all; say what it is instead of "No such device".
        const int errnum = errno;
        struct stat st {};
        if (errnum == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw ToolError("cannot read " + path + ": " + NotAFile(st.st_mode));
        errno = errnum;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int errnum = errno;
        ::close(fd);
        throw ToolError("cannot read " + path + ": " + SystemReason(errnum));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ToolError("cannot read " + path + ": " + NotAFile(st.st_mode));
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        throw ToolError("cannot read " + path + ": it is larger than " + Mebibytes(maxBytes) +
                        ", the most this tool reads");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::string SystemReason(int errnum)
{
    return std::strerror(errnum);
}

std::string ReadWholeFile(const std::string &path, std::uint64_t maxBytes)
{
    const int fd = OpenRegularInput(path, maxBytes);
    if (fd < 0)
        throw ToolError("cannot open " + path + ": " + SystemReason(errno));
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int errnum = errno;
            ::close(fd);
            throw ToolError("cannot read " + path + ": " + SystemReason(errnum));
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        // A file that grows while it is read, or one whose size the system does not know.
        if (bytes.size() > maxBytes) {
            ::close(fd);
            throw ToolError("cannot read " + path + ": it is larger than " + Mebibytes(maxBytes) +
                            ", the most this tool reads");
        }
    }
    ::close(fd);
    return bytes;
}

void RequireRegularInput(const std::string &path, std::uint64_t maxBytes)
{
    const int fd = OpenRegularInput(path, maxBytes);
    if (fd >= 0)
        ::close(fd);
}

bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

DescriptorBuffer::DescriptorBuffer(int fd) : m_fd(fd)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorBuffer::xsputn(const char *bytes, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    if (!Drain())
        return 0;
    if (count >= static_cast<std::streamsize>(m_buffer.size()))
        return WriteAll(bytes, static_cast<std::size_t>(count)) ? count : 0;
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

int DescriptorBuffer::sync()
{
    return Drain() ? 0 : -1;
}

bool DescriptorBuffer::Drain()
{
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    const bool written = pending == 0 || WriteAll(pbase(), pending);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return written;
}

bool DescriptorBuffer::WriteAll(const char *bytes, std::size_t count)
{
    if (m_error != 0)
        return false;
    while (count > 0) {
        const ssize_t put = ::write(m_fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever handed it over: wait until it takes more.
            pollfd ready{m_fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (put <= 0) {
            m_error = put < 0 ? errno : EIO;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

void FinishOutput(std::ostream &out, const std::string &what)
{
    out.flush();
    if (out)
        return;
    int errnum = 0;
    if (const auto *buffer = dynamic_cast<const DescriptorBuffer *>(out.rdbuf()))
        errnum = buffer->error();
    throw ToolError("cannot write to " + what + ": " +
                    (errnum ? SystemReason(errnum) : std::string("the output was lost")));
}

} // namespace tavelin::tools
