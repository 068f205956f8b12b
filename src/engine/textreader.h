#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// Parses a whole integer: an optional sign, then decimal digits or "$" and hexadecimal digits,
// within 32-bit signed range. Returns false for anything else, including an empty text.
bool ParseInteger(std::string_view text, std::int32_t &value);

// Opens a file for reading as the program's text files are opened: a name that cannot be a file
// is "File not found", a folder, a device, a FIFO or a socket "File access denied" (without
// waiting for a FIFO's writer). Returns the descriptor, to be closed by the
// caller, and the file's size when it was opened (0 when unknown). Raises InOutError.
int OpenForReading(const std::string &path, std::uint64_t &size);
// Reads up to n bytes; 0 at the end of the file. Raises InOutError when the read fails.
std::size_t ReadSome(int fd, char *into, std::size_t n, const std::string &path);

// Reads a text file by the rules of the program's 8-bit text files:
//  - a line ends at CR; an LF right after that CR belongs to the line end, a lone LF is text;
//  - a byte 26 (Ctrl-Z) ends the readable text;
//  - lines have no length limit;
//  - reading past the end is no error: a line reads as empty, an integer as 0.
class TextReader {
public:
    // Opens the file; raises InOutError when it cannot be opened. Every InOutError it raises
    // names the file.
    explicit TextReader(const std::string &path);
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;

    // Reads the rest of the current line into `line` (replacing its content).
    void ReadLine(std::string &line);
    std::string ReadLine();
    // Reads the rest of the current line and hands it to `sink(const char *bytes, size_t n)` in
    // one or more pieces, without copying it first. Nothing is called for an empty line.
    template<class Sink> void ReadLineWith(Sink &&sink);

    // Skips bytes 0 to 32, then takes the run of bytes above 32. Returns false when that run is
    // not a whole integer (`value` is then 0); at the end of the text `value` is 0 and it succeeds.
    bool ReadInteger(std::int32_t &value);

    // Skips to the start of the next line.
    void SkipLine();

    bool AtEnd();
    // The size of the file when it was opened, for sizing buffers.
    std::uint64_t FileSize() const { return m_fileSize; }
    // The name it was opened by, for the errors of what is read from it.
    const std::string &path() const { return m_path; }

private:
    bool Fill();

    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    bool m_endOfText = false;
};

template<class Sink> void TextReader::ReadLineWith(Sink &&sink)
{
    while (Fill()) {
        const char *start = m_buffer.data() + m_pos;
        const std::size_t avail = m_len - m_pos;
        const void *cr = std::memchr(start, 13, avail);
        if (!cr) {
            sink(start, avail);
            m_pos = m_len;
            continue;
        }
        const auto n = static_cast<std::size_t>(static_cast<const char *>(cr) - start);
        if (n > 0)
            sink(start, n);
        m_pos += n + 1;
        if (Fill() && m_buffer[m_pos] == 10)
            ++m_pos;
        return;
    }
}

} // namespace tavelin
