#include "fileio.h"

#include "toolerror.h"
#include "translation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {

using i18n::N_;

namespace {

std::string Mebibytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

std::string TooLarge(const std::string &path, std::uint64_t maxBytes)
{
    return "cannot read " + path + ": it is larger than " + Mebibytes(maxBytes) +
           ", the most this tool reads";
}

// Opens an input through the engine's opener and words its refusals for the terminal.
OpenedFile OpenInput(const std::string &path, std::uint64_t maxBytes)
{
    try {
        return OpenRegularFile(path, OpenFor::Reading, maxBytes);
    } catch (const FileError &error) {
        if (error.kind())
            throw ToolError("cannot read " + path + ": " + NotAFile(*error.kind()));
        throw ToolError("cannot open " + path + ": " + SystemReason(error.systemError()));
    } catch (const FileTooLargeError &) {
        throw ToolError(TooLarge(path, maxBytes));
    }
}

} // namespace

std::string NotAFile(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return "it is a folder";
    case FileKind::Fifo:
        return "it is a FIFO (named pipe), not a file";
    case FileKind::CharacterDevice:
    case FileKind::BlockDevice:
        return "it is a device, not a file";
    case FileKind::Socket:
        return "it is a socket, not a file";
    case FileKind::SymbolicLink:
        return "it is a symbolic link, which is not followed here";
    case FileKind::Regular:
    case FileKind::Other:
        break;
    }
    return "it is not a regular file";
}

std::string FailureReason(const FileError &error)
{
    return error.kind() ? NotAFile(*error.kind()) : SystemReason(error.systemError());
}

std::string DescribeError(const std::exception &error)
{
    // The run-time's messages, for the catalogue; the engine keeps them in English, as the
    // pupil's program shows them.
    static constexpr const char *kRunTimeMessages[] = {
        N_("File not found"),        N_("Invalid filename"),        N_("Too many open files"),
        N_("File access denied"),    N_("Read beyond end of file"), N_("Disk full"),
        N_("Invalid numeric input"),
    };
    static_cast<void>(kRunTimeMessages);
    const auto *inOut = dynamic_cast<const InOutError *>(&error);
    if (!inOut)
        return error.what();
    const std::string what = error.what();
    const std::string message = inOut->message();
    if (!what.starts_with(message))
        return what;
    return i18n::Tr(message.c_str()) + what.substr(message.size());
}

std::string SystemReason(int errnum)
{
    return std::strerror(errnum);
}

std::string ReadWholeFile(const std::string &path, std::uint64_t maxBytes)
{
    const OpenedFile file = OpenInput(path, maxBytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size));
    char chunk[1 << 16];
    for (;;) {
        std::size_t got = 0;
        try {
            got = ReadSome(file.fd.get(), chunk, sizeof chunk, path);
        } catch (const FileError &error) {
            throw ToolError("cannot read " + path + ": " + SystemReason(error.systemError()));
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // A file that grows while it is read, or one whose size the system does not know.
        if (bytes.size() > maxBytes)
            throw ToolError(TooLarge(path, maxBytes));
    }
    return bytes;
}

void RequireRegularInput(const std::string &path, std::uint64_t maxBytes)
{
    try {
        OpenRegularFile(path, OpenFor::Reading, maxBytes);
    } catch (const FileError &error) {
        // A file that cannot be opened at all is left to the reader, which words it itself.
        if (error.kind())
            throw ToolError("cannot read " + path + ": " + NotAFile(*error.kind()));
    } catch (const FileTooLargeError &) {
        throw ToolError(TooLarge(path, maxBytes));
    }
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
