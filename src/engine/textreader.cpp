#include "textreader.h"

#include "ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::size_t kSmallestBuffer = 4096;
constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseInteger(std::string_view text, std::int32_t &value)
{
    value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return false;
    std::int64_t magnitude = 0;
    const std::int64_t limit = negative ? std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1
                                        : std::numeric_limits<std::int32_t>::max();
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexDigit(text[i])
                                     : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int OpenForReading(const std::string &path, std::uint64_t &size)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throw InOutError(IoCode::FileNotFound, path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one for ever. It is
    // dropped again once the file is known to be a regular one.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO): refused like a device.
        throw errno == ENXIO ? InOutError(IoCode::AccessDenied, path)
                             : InOutError::FromErrno(errno, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw InOutError::FromErrno(error, path);
    }
    // A folder, a device, a FIFO or a socket has no end one can rely on (/dev/zero never ends,
    // a FIFO waits for its writer): not a text file.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw InOutError(IoCode::AccessDenied, path);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw InOutError::FromErrno(error, path);
    }
    size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return fd;
}

std::size_t ReadSome(int fd, char *into, std::size_t n, const std::string &path)
{
    ssize_t got = 0;
    do {
        got = ::read(fd, into, n);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw InOutError::FromErrno(errno, path);
    return static_cast<std::size_t>(got);
}

TextReader::TextReader(const std::string &path) : m_path(path)
{
    m_fd = OpenForReading(path, m_fileSize);
    // A small file needs no large buffer; one that grows meanwhile is read in more pieces.
    m_buffer.resize(static_cast<std::size_t>(
        std::clamp<std::uint64_t>(m_fileSize + 1, kSmallestBuffer, kBufferSize)));
}

TextReader::~TextReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TextReader::Fill()
{
    if (m_pos < m_len)
        return true;
    if (m_endOfText)
        return false;
    const std::size_t got = ReadSome(m_fd, m_buffer.data(), m_buffer.size(), m_path);
    m_pos = 0;
    m_len = got;
    if (got == 0) {
        m_endOfText = true;
        return false;
    }
    if (const void *eof = std::memchr(m_buffer.data(), kCtrlZ, m_len)) {
        m_len = static_cast<std::size_t>(static_cast<const char *>(eof) - m_buffer.data());
        m_endOfText = true;
    }
    return m_pos < m_len;
}

void TextReader::ReadLine(std::string &line)
{
    line.clear();
    ReadLineWith([&line](const char *bytes, std::size_t n) { line.append(bytes, n); });
}

std::string TextReader::ReadLine()
{
    std::string line;
    ReadLine(line);
    return line;
}

bool TextReader::ReadInteger(std::int32_t &value)
{
    value = 0;
    while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) <= 32)
        ++m_pos;
    std::string token;
    std::size_t prefix = 0; // the sign and "$" in front of the digits
    while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) > 32) {
        const char byte = m_buffer[m_pos++];
        if (token.size() == prefix && (byte == '+' || byte == '-' || byte == '$') &&
            (prefix == 0 || (byte == '$' && token.back() != '$')))
            ++prefix;
        // Leading zeros add nothing to the value: keep one, so that "0000012" stays short.
        else if (byte == '0' && token.size() == prefix + 1 && token.back() == '0')
            continue;
        token += byte;
        // No integer is this long; stop collecting, it is invalid anyway.
        if (token.size() > 64) {
            while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) > 32)
                ++m_pos;
            return false;
        }
    }
    if (token.empty())
        return true;
    return ParseInteger(token, value);
}

void TextReader::SkipLine()
{
    while (Fill()) {
        const char *start = m_buffer.data() + m_pos;
        const void *cr = std::memchr(start, kCR, m_len - m_pos);
        if (!cr) {
            m_pos = m_len;
            continue;
        }
        m_pos += static_cast<std::size_t>(static_cast<const char *>(cr) - start) + 1;
        if (Fill() && m_buffer[m_pos] == kLF)
            ++m_pos;
        return;
    }
}

bool TextReader::AtEnd()
{
    return !Fill();
}

} // namespace tavelin
