#include "resultslogreader.h"

#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "toolerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

namespace tavelin::tools {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Where the last, possibly incomplete UTF-8 sequence of `bytes` starts, so that a chunk is
// judged and converted in whole characters; bytes.size() when it ends on a whole one.
std::size_t WholeCharactersEnd(std::string_view bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (byte < 0x80)
            return bytes.size();
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? bytes.size() - back : bytes.size();
        }
    }
    return bytes.size();
}

// Hands the readable text of a file (up to a byte 26) to `take` a chunk of whole UTF-8
// characters at a time, so that a log of any size costs one chunk of memory. `take` returns
// false to stop. Returns false when the file cannot be read.
bool ForEachChunk(const std::string &path, const std::function<bool(std::string_view)> &take)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string buffer;
    std::vector<char> chunk(kChunk);
    for (;;) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        std::string_view fresh(chunk.data(), got);
        const std::size_t ctrlZ = fresh.find('\x1A');
        const bool last = got == 0 || ctrlZ != std::string_view::npos;
        buffer.append(fresh.substr(0, ctrlZ));
        const std::size_t whole = last ? buffer.size() : WholeCharactersEnd(buffer);
        if (!take(std::string_view(buffer).substr(0, whole)))
            return true;
        buffer.erase(0, whole);
        if (last)
            return !file.bad();
    }
}

// A log in UTF-8 (letters beyond ASCII, all of it valid UTF-8; the program's Windows-1251 labels
// never are) as a Windows-1251 copy in the temporary folder, whose name is returned; "" for a log
// that is not UTF-8. A character the code page cannot hold becomes "?", as the program writes it.
std::string Windows1251Copy(const std::string &path)
{
    bool valid = true;
    bool eightBit = false;
    const bool read = ForEachChunk(path, [&](std::string_view text) {
        eightBit = eightBit || std::any_of(text.begin(), text.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x80;
                   });
        valid = IsValidUtf8(text);
        return valid; // a Windows-1251 log is told at its first letter
    });
    if (!read || !valid || !eightBit)
        return {}; // the parser says in its own words why a log cannot be read

    const char *folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/tavelin-log-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw ToolError("cannot make a Windows-1251 copy of the UTF-8 log " + path + ": " +
                        SystemReason(errno));
    int error = 0;
    bool first = true;
    ForEachChunk(path, [&](std::string_view text) {
        if (first && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        first = false;
        const std::string converted = Utf8ToCp1251Replacing(text);
        for (std::size_t written = 0; written < converted.size();) {
            const ssize_t n = ::write(fd, converted.data() + written, converted.size() - written);
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        return true;
    });
    ::close(fd);
    if (error != 0) {
        ::unlink(name.c_str());
        throw ToolError("cannot make a Windows-1251 copy of the UTF-8 log " + path + ": " +
                        SystemReason(error));
    }
    return name;
}

} // namespace

std::string NoteText(const ResultsLogNote &note)
{
    const std::string at = "line " + std::to_string(note.FirstLine) + ": ";
    switch (note.kind) {
    case ResultsLogNote::Kind::StrayLines:
        return (note.FirstLine == note.LastLine
                    ? at
                    : "lines " + std::to_string(note.FirstLine) + " to " +
                          std::to_string(note.LastLine) + ": ") +
               "not part of a record, skipped";
    case ResultsLogNote::Kind::TextBeforeRecord:
        return at + "text before the record's first line ignored: \"" + note.Detail + "\"";
    case ResultsLogNote::Kind::DamagedRecord:
        return at + "damaged record skipped (" + note.Detail + ")";
    case ResultsLogNote::Kind::TextAfterEndMark:
        return at + "the text ends at an end-of-file mark (byte 26); what follows it was not read";
    }
    return at + note.Detail;
}

ResultsLogReader::ResultsLogReader(const std::string &path)
try : m_path(path), m_copy(Windows1251Copy(path)),
    m_parser(m_copy.name.empty() ? path : m_copy.name) {
} catch (const InOutError &error) {
    throw ToolError("cannot read " + path + ": " + error.message());
}

ResultsLogReader::TemporaryFile::~TemporaryFile()
{
    if (!name.empty())
        ::unlink(name.c_str());
}

bool ResultsLogReader::Next(ResultRecord &record, NoteList &notes)
{
    return Next(record, notes, {});
}

bool ResultsLogReader::Next(ResultRecord &record, NoteList &notes,
                            const ResultsLogParser::NoteSink &also)
{
    if (readAsUtf8() && !m_noted) {
        m_noted = true;
        notes.Add("the log is saved in UTF-8 (an editor saved it again?) and was read as such; "
                  "the program appends its records in Windows-1251, so save the log back as "
                  "Windows-1251 before the next test");
    }
    try {
        return m_parser.Next(record, m_line, [&notes, &also](const ResultsLogNote &note) {
            notes.Add(NoteText(note));
            if (also)
                also(note);
        });
    } catch (const InOutError &error) {
        throw ToolError("cannot read " + m_path + ": " + error.message());
    }
}

} // namespace tavelin::tools
