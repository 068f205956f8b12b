/*
 * Turns bytes from a file, from memory or from a caller's function into lines and integers.
 * Whichever constructor runs, the bytes come through one pull function, and Fill() calls it to
 * refill a single buffer whose unread part lies between m_pos and m_len. The line, integer and
 * skip methods loop on Fill() and move m_pos on, so a token or a line end may straddle two
 * refills. A byte 26 shortens m_len and ends the text for all of them; only TextAfterEndMark()
 * pulls bytes beyond it.
 */
#include "textreader.h"

#include "ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>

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

// The sign comes before the "$", so "-$1F" gives -31 and "$-1F" fails. `value` is set to 0 first
// and written again only on success, which ReadInteger() relies on for its own failures.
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
    // Catches a lone sign or "$" as well as an empty text.
    if (i == text.size())
        return false;
    std::int64_t magnitude = 0;
    // The negative range reaches one further: "-2147483648" passes while "2147483648" fails.
    const std::int64_t limit = negative ? std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1
                                        : std::numeric_limits<std::int32_t>::max();
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexDigit(text[i])
                                     : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        // Testing the limit after each digit keeps the magnitude at 2^31 or less before the next
        // multiplication, so 64 bits cannot overflow however long the text is.
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::vector<std::string> ProgramLines(std::string_view bytes)
{
    TextReader reader(bytes, {});
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.push_back(reader.ReadLine());
    return lines;
}

TextReader::TextReader(const std::string &path, std::uint64_t maxBytes)
    : TextReader(FileDescriptor(), path, maxBytes)
{}

TextReader::TextReader(FileDescriptor file, const std::string &path, std::uint64_t maxBytes)
    : m_path(path)
{
    std::uint64_t size = 0;
    if (file) {
        m_file = std::move(file);
        // The size only picks the buffer here; when fstat fails it stays 0 and the smallest buffer
        // is used. The limit is applied as bytes arrive.
        struct stat status {};
        if (::fstat(m_file.get(), &status) == 0 && status.st_size > 0)
            size = static_cast<std::uint64_t>(status.st_size);
    } else {
        OpenedFile opened = OpenRegularFile(path, OpenFor::Reading, maxBytes);
        m_file = std::move(opened.fd);
        size = opened.size;
    }
    // The size at opening bounds nothing: a file that grows while read is stopped at the limit.
    m_source = [this, maxBytes, read = std::uint64_t(0)](char *into, std::size_t n) mutable {
        const std::size_t got = ReadSome(m_file.get(), into, n, m_path);
        read += got;
        // Exactly maxBytes is still accepted. The error is thrown before Fill() counts the piece
        // as text.
        if (read > maxBytes)
            throw FileTooLargeError(m_path, read, maxBytes);
        return got;
    };
    SizeBuffer(size);
}

TextReader::TextReader(std::string_view bytes, const std::string &name)
    : TextReader(
          [bytes](char *into, std::size_t n) mutable {
              // The captured view is its own cursor: it shrinks with each call, and once empty it
              // yields 0, the sign of the end.
              const std::size_t got = std::min(n, bytes.size());
              std::memcpy(into, bytes.data(), got);
              bytes.remove_prefix(got);
              return got;
          },
          name)
{
    SizeBuffer(bytes.size());
}

TextReader::TextReader(Source source, const std::string &name)
    : m_path(name), m_source(std::move(source))
{
    SizeBuffer(kBufferSize);
}

// A 10,000-byte text gets 10,001 bytes, a 100-byte one 4096, and anything larger than the upper
// bound 262,144.
void TextReader::SizeBuffer(std::uint64_t expected)
{
    // A small text needs no large buffer; one that grows meanwhile is read in more pieces.
    m_buffer.resize(static_cast<std::size_t>(
        std::clamp<std::uint64_t>(expected + 1, kSmallestBuffer, kBufferSize)));
}

// True means that m_buffer[m_pos] may be read, so call this before each such access. A refill
// overwrites the buffer, so pointers into it do not outlive the call.
bool TextReader::Fill()
{
    if (m_pos < m_len)
        return true;
    if (m_endOfText)
        return false;
    const std::size_t got = m_source(m_buffer.data(), m_buffer.size());
    m_pos = 0;
    m_len = got;
    if (got == 0) {
        m_endOfText = true;
        return false;
    }
    // With "ab", byte 26, "cd" in the buffer, m_len becomes 2 and m_afterMark 5, which keeps the
    // tail for TextAfterEndMark().
    if (const void *eof = std::memchr(m_buffer.data(), kCtrlZ, m_len)) {
        m_afterMark = m_len;
        m_len = static_cast<std::size_t>(static_cast<const char *>(eof) - m_buffer.data());
        m_endOfText = true;
        m_markFound = true;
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

bool TextReader::ReadInteger(std::int32_t &value, std::string *run)
{
    value = 0;
    if (run)
        run->clear();
    // Line ends count as blanks here, so the integer may stand on a later line.
    while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) <= 32)
        ++m_pos;
    std::string token;
    std::size_t prefix = 0; // the sign and "$" in front of the digits
    while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) > 32) {
        const char byte = m_buffer[m_pos++];
        // For "-$0001F" the prefix grows to 2, the first zero is kept, the next two are dropped,
        // and "-$01F" is parsed as -31.
        if (token.size() == prefix && (byte == '+' || byte == '-' || byte == '$') &&
            (prefix == 0 || (byte == '$' && token.back() != '$')))
            ++prefix;
        // Leading zeros add nothing to the value: keep one, so that "0000012" stays short.
        else if (byte == '0' && token.size() == prefix + 1 && token.back() == '0')
            continue;
        token += byte;
        // No integer is this long; stop collecting, it is invalid anyway.
        if (token.size() > 64) {
            // The rest of the run is still consumed, so the next read starts behind it; `value`
            // and `run` stay 0 and empty.
            while (Fill() && static_cast<unsigned char>(m_buffer[m_pos]) > 32)
                ++m_pos;
            return false;
        }
    }
    if (run)
        *run = token;
    if (token.empty())
        return true;
    return ParseInteger(token, value);
}

void TextReader::SkipLine()
{
    m_lineEnded = false;
    while (Fill()) {
        const char *start = m_buffer.data() + m_pos;
        const void *cr = std::memchr(start, kCR, m_len - m_pos);
        if (!cr) {
            m_pos = m_len;
            continue;
        }
        m_pos += static_cast<std::size_t>(static_cast<const char *>(cr) - start) + 1;
        // The CR may be the last byte of the buffer, so Fill() must run again before the LF is
        // looked for.
        if (Fill() && m_buffer[m_pos] == kLF)
            ++m_pos;
        m_lineEnded = true;
        return;
    }
}

bool TextReader::AtEnd()
{
    return !Fill();
}

bool TextReader::TextAfterEndMark()
{
    if (!m_markFound || Fill())
        return false;
    // Padding after a mark (more marks, blanks, line ends, zero bytes) is no text.
    const auto isText = [](char c) {
        // The explicit length 6 is needed to include the zero byte, at which a plain literal would
        // be cut.
        return std::string_view("\x1A\r\n\t \0", 6).find(c) == std::string_view::npos;
    };
    // Starts at the mark itself, which counts as padding; later pieces are searched from their
    // first byte.
    std::size_t from = m_len;
    for (;;) {
        if (std::any_of(m_buffer.data() + from, m_buffer.data() + m_afterMark, isText))
            return true;
        from = 0;
        m_afterMark = m_source(m_buffer.data(), m_buffer.size());
        if (m_afterMark == 0)
            return false;
    }
}

} // namespace tavelin
