#pragma once

#include "openfile.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// Parses a whole integer: an optional sign, then decimal digits or "$" and hexadecimal digits,
// within 32-bit signed range. Returns false for anything else, including an empty text.
bool ParseInteger(std::string_view text, std::int32_t &value);

// The lines of a text as the program reads them: a line ends at CR, an LF right after it belongs
// to the line end, a lone LF is text, and a byte 26 (Ctrl-Z) ends the text. A text that ends
// with a line end has no empty last line.
std::vector<std::string> ProgramLines(std::string_view bytes);

// Reads a text by the rules of the program's 8-bit text files:
//  - a line ends at CR; an LF right after that CR belongs to the line end, a lone LF is text;
//  - a byte 26 (Ctrl-Z) ends the readable text;
//  - lines have no length limit;
//  - reading past the end is no error: a line reads as empty, an integer as 0.
class TextReader {
public:
    // Where the bytes come from: fills up to n bytes and returns how many, 0 at the end.
    using Source = std::function<std::size_t(char *into, std::size_t n)>;

    // Opens the file through the one opener; raises InOutError when it cannot be opened, and
    // FileTooLargeError when it holds more than `maxBytes`, at opening or once it has grown
    // past them while read. Every error it raises names the file.
    explicit TextReader(const std::string &path, std::uint64_t maxBytes = kNoSizeLimit);
    // Reads a file that is open already (`path` names it in errors).
    TextReader(FileDescriptor file, const std::string &path, std::uint64_t maxBytes = kNoSizeLimit);
    // Reads bytes held in memory, which must outlive the reader; `name` names them in errors.
    TextReader(std::string_view bytes, const std::string &name);
    // Reads what `source` hands over, such as a file converted on its way in.
    TextReader(Source source, const std::string &name);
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
    // `run`, when given, gets the run as taken (leading zeros of the digits kept to one).
    bool ReadInteger(std::int32_t &value, std::string *run = nullptr);

    // Skips to the start of the next line.
    void SkipLine();

    bool AtEnd();
    // Whether the last line read or skipped ended at a line end rather than at the end of the
    // text; true before anything is read.
    bool lastLineEnded() const { return m_lineEnded; }
    // At the end of the text: whether it ended at a byte 26 with more text after it (padding
    // such as more bytes 26, blanks and line ends is no text). Reads on past the mark.
    bool TextAfterEndMark();
    // The name it was opened by, for the errors of what is read from it.
    const std::string &path() const { return m_path; }

private:
    bool Fill();

    void SizeBuffer(std::uint64_t expected);

    std::string m_path;
    FileDescriptor m_file;
    Source m_source;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    bool m_endOfText = false;
    bool m_markFound = false;
    std::size_t m_afterMark = 0; // where the bytes read after the mark end in the buffer
    bool m_lineEnded = true;
};

template<class Sink> void TextReader::ReadLineWith(Sink &&sink)
{
    m_lineEnded = false;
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
        m_lineEnded = true;
        return;
    }
}

} // namespace tavelin
