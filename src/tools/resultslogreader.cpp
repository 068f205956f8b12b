#include "resultslogreader.h"

#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "toolerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace tavelin::tools {
namespace {

// A log in UTF-8 (letters beyond ASCII, all of it valid UTF-8; the program's Windows-1251 labels
// never are) as a Windows-1251 copy in the temporary folder, whose name is returned; "" for a log
// that is not UTF-8. A character the code page cannot hold becomes "?", as the program writes it.
std::string Windows1251Copy(const std::string &path)
{
    std::string bytes;
    try {
        bytes = ReadWholeFile(path, kMaxInputBytes);
    } catch (const ToolError &) {
        return {}; // the parser says why in its own words
    }
    std::string_view text(bytes);
    text = text.substr(0, text.find('\x1A'));
    const bool eightBit = std::any_of(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!eightBit || !IsValidUtf8(text))
        return {};
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::string converted = Utf8ToCp1251Replacing(text);
    const char *folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/tavelin-log-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw ToolError("cannot make a Windows-1251 copy of the UTF-8 log " + path + ": " +
                        SystemReason(errno));
    std::size_t written = 0;
    while (written < converted.size()) {
        const ssize_t n = ::write(fd, converted.data() + written, converted.size() - written);
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            throw ToolError("cannot make a Windows-1251 copy of the UTF-8 log " + path + ": " +
                            SystemReason(error));
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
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
