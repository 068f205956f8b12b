#include "resultslogreader.h"

#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "toolerror.h"

#include "openfile.h"
#include "sizelimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tavelin::tools {
namespace {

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

// Whether a log is UTF-8 (letters beyond ASCII, all of its readable text valid UTF-8; the
// program's Windows-1251 labels never are), judged a chunk of whole characters at a time so that
// a log of any size costs one chunk of memory. Leaves the file at its start again.
bool IsUtf8Log(int fd, const std::string &path)
{
    std::vector<char> chunk(limits::kResultsLogChunkBytes);
    std::string pending; // an incomplete last character, completed by the next chunk
    bool eightBit = false;
    for (;;) {
        const std::size_t got = ReadSome(fd, chunk.data(), chunk.size(), path);
        std::string_view fresh(chunk.data(), got);
        const std::size_t ctrlZ = fresh.find('\x1A');
        const bool last = got == 0 || ctrlZ != std::string_view::npos;
        pending.append(fresh.substr(0, ctrlZ));
        const std::size_t whole = last ? pending.size() : WholeCharactersEnd(pending);
        const std::string_view text = std::string_view(pending).substr(0, whole);
        eightBit = eightBit || std::any_of(text.begin(), text.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x80;
                   });
        if (!IsValidUtf8(text))
            break; // a Windows-1251 log is told at its first letter
        pending.erase(0, whole);
        if (last) {
            if (::lseek(fd, 0, SEEK_SET) != 0)
                throw InOutError::FromErrno(errno, path);
            return eightBit;
        }
    }
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw InOutError::FromErrno(errno, path);
    return false;
}

// The bytes of a UTF-8 log as Windows-1251, converted a chunk of whole characters at a time
// as the parser asks for them. A character the code page cannot hold becomes "?", as the
// program writes it; a byte order mark goes.
class Utf8LogSource {
public:
    Utf8LogSource(std::shared_ptr<FileDescriptor> file, std::string path)
        : m_file(std::move(file)), m_path(std::move(path))
    {}

    std::size_t operator()(char *into, std::size_t n)
    {
        while (m_converted.size() == m_taken && !m_ended)
            Convert();
        const std::size_t given = std::min(n, m_converted.size() - m_taken);
        std::memcpy(into, m_converted.data() + m_taken, given);
        m_taken += given;
        return given;
    }

private:
    void Convert()
    {
        std::vector<char> chunk(limits::kResultsLogChunkBytes);
        const std::size_t got = ReadSome(m_file->get(), chunk.data(), chunk.size(), m_path);
        m_pending.append(chunk.data(), got);
        m_ended = got == 0;
        const std::size_t whole = m_ended ? m_pending.size() : WholeCharactersEnd(m_pending);
        std::string_view text = std::string_view(m_pending).substr(0, whole);
        if (m_first && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        m_first = m_first && text.empty();
        m_converted = Utf8ToCp1251Replacing(text);
        m_taken = 0;
        m_pending.erase(0, whole);
    }

    std::shared_ptr<FileDescriptor> m_file;
    std::string m_path;
    std::string m_pending;
    std::string m_converted;
    std::size_t m_taken = 0;
    bool m_first = true;
    bool m_ended = false;
};

// The log's bytes as the parser reads them: as they are, or converted from UTF-8.
TextReader::Source LogSource(const std::string &path, bool &utf8)
{
    auto file = std::make_shared<FileDescriptor>(OpenRegularFile(path, OpenFor::Reading).fd);
    utf8 = IsUtf8Log(file->get(), path);
    if (utf8)
        return Utf8LogSource(file, path);
    return [file, path](char *into, std::size_t n) {
        return ReadSome(file->get(), into, n, path);
    };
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
try : m_path(path), m_parser(LogSource(path, m_utf8), path) {
} catch (const InOutError &error) {
    throw ToolError("cannot read " + path + ": " + error.message());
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
