#include "resultslogreader.h"

#include "ioerror.h"
#include "toolerror.h"

namespace tavelin::tools {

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
try : m_path(path), m_parser(path) {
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
