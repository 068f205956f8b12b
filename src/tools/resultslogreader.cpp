#include "resultslogreader.h"

#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "toolerror.h"
#include "translation.h"

#include "openfile.h"
#include "sizelimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libintl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tavelin::tools {
namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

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

// Turns a log's bytes into Windows-1251 a line at a time, each line read in its own encoding,
// and notes which lines were UTF-8. Lines end at CR LF, a lone CR or a lone LF, as the parser
// ends them, so that the line numbers agree; a byte 26 ends the judging, as it ends the text.
class LineDecoder {
public:
    // Hands on the bytes of `fresh` (the end of the log when `last`) as Windows-1251, appended
    // to `out` when it is given.
    void Feed(std::string_view fresh, bool last, std::string *out)
    {
        m_pending.append(fresh);
        std::size_t from = 0;
        while (from < m_pending.size()) {
            if (m_ended) {
                Emit(out, std::string_view(m_pending).substr(from));
                from = m_pending.size();
                break;
            }
            const std::size_t end = m_pending.find_first_of("\r\n\x1A", from);
            if (end == std::string::npos) {
                const std::string_view rest = std::string_view(m_pending).substr(from);
                if (!last && rest.size() < limits::kResultsLogChunkBytes)
                    break;
                // A line longer than a chunk is judged a chunk of whole characters at a time.
                const std::size_t whole = last ? rest.size() : WholeCharactersEnd(rest);
                Piece(rest.substr(0, whole), out);
                from += whole;
                if (last)
                    break;
                continue;
            }
            if (m_pending[end] == '\r' && end + 1 == m_pending.size() && !last)
                break; // its LF may come with the next chunk
            Piece(std::string_view(m_pending).substr(from, end - from), out);
            if (m_pending[end] == '\x1A') {
                m_ended = true;
                from = end;
                continue;
            }
            const std::size_t endLength =
                m_pending[end] == '\r' && end + 1 < m_pending.size() && m_pending[end + 1] == '\n'
                    ? 2
                    : 1;
            Emit(out, std::string_view(m_pending).substr(end, endLength));
            from = end + endLength;
            ++m_lineNumber;
        }
        m_pending.erase(0, from);
        if (last)
            Close();
    }

    const LogEncodings &encodings() const { return m_encodings; }

private:
    static void Emit(std::string *out, std::string_view bytes)
    {
        if (out)
            out->append(bytes);
    }

    void Piece(std::string_view text, std::string *out)
    {
        if (m_first && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        m_first = false;
        if (!HasEightBit(text)) {
            if (m_open && !text.empty())
                m_runLast = m_lineNumber;
            Emit(out, text);
        } else if (IsValidUtf8(text)) {
            if (!m_open) {
                m_open = true;
                m_runFirst = m_lineNumber;
            }
            m_runLast = m_lineNumber;
            if (out)
                out->append(Utf8ToCp1251Replacing(text));
        } else {
            Close();
            m_encodings.cp1251 = true;
            Emit(out, text);
        }
    }

    void Close()
    {
        if (!m_open)
            return;
        m_open = false;
        ++m_encodings.utf8Runs;
        if (m_encodings.utf8Lines.size() < LogEncodings::kRangesKept)
            m_encodings.utf8Lines.emplace_back(m_runFirst, m_runLast);
    }

    std::string m_pending;
    std::size_t m_lineNumber = 1;
    bool m_first = true;
    bool m_ended = false;
    bool m_open = false;
    std::size_t m_runFirst = 0;
    std::size_t m_runLast = 0;
    LogEncodings m_encodings;
};

// Which lines of the log are UTF-8, read through once; leaves the file at its start again.
LogEncodings JudgeLog(int fd, const std::string &path)
{
    std::vector<char> chunk(limits::kResultsLogChunkBytes);
    LineDecoder decoder;
    for (;;) {
        const std::size_t got = ReadSome(fd, chunk.data(), chunk.size(), path);
        decoder.Feed(std::string_view(chunk.data(), got), got == 0, nullptr);
        if (got == 0)
            break;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw InOutError::FromErrno(errno, path);
    return decoder.encodings();
}

// The bytes of a log with UTF-8 lines as Windows-1251, converted as the parser asks for them.
// A character the code page cannot hold becomes "?", as the program writes it; a byte order
// mark goes.
class DecodedLogSource {
public:
    DecodedLogSource(std::shared_ptr<FileDescriptor> file, std::string path)
        : m_file(std::move(file)), m_path(std::move(path)),
          m_decoder(std::make_shared<LineDecoder>())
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
        m_ended = got == 0;
        m_converted.clear();
        m_taken = 0;
        m_decoder->Feed(std::string_view(chunk.data(), got), m_ended, &m_converted);
    }

    std::shared_ptr<FileDescriptor> m_file;
    std::string m_path;
    std::shared_ptr<LineDecoder> m_decoder;
    std::string m_converted;
    std::size_t m_taken = 0;
    bool m_ended = false;
};

// The log's bytes as the parser reads them: as they are, or with its UTF-8 lines converted.
TextReader::Source LogSource(const std::string &path, LogEncodings &encodings)
{
    auto file = std::make_shared<FileDescriptor>(OpenRegularFile(path, OpenFor::Reading).fd);
    encodings = JudgeLog(file->get(), path);
    if (encodings.anyUtf8())
        return DecodedLogSource(file, path);
    return [file, path](char *into, std::size_t n) {
        return ReadSome(file->get(), into, n, path);
    };
}

std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Whether the catalogue in use is the Russian one: its header, the translation of the empty text,
// names the language.
bool ReadsRussian()
{
    constexpr std::string_view kField = "Language: ";
    const std::string_view header = dgettext(i18n::kDomain, "");
    for (std::size_t from = 0; from < header.size();) {
        const std::size_t end = std::min(header.find('\n', from), header.size());
        const std::string_view line = header.substr(from, end - from);
        if (line.starts_with(kField)) {
            const std::string_view language = line.substr(kField.size());
            return language.substr(0, language.find_first_of("_@")) == "ru";
        }
        from = end + 1;
    }
    return false;
}

// The engine says why it skipped a record in two wordings: English, and Russian for the page.
// The terminal shows the one in the reader's language, English where there is none.
const std::string &DetailFor(const ResultsLogNote &note)
{
    return !note.RussianDetail.empty() && ReadsRussian() ? note.RussianDetail : note.Detail;
}

// The Russian word for "question" after "для N" (the genitive): "для 1 вопроса", "для 5 вопросов".
const char *QuestionsGenitive(std::int64_t n)
{
    const std::int64_t last = (n < 0 ? -n : n) % 100;
    return last % 10 == 1 && last != 11 ? "вопроса" : "вопросов";
}

} // namespace

std::string LogEncodings::LinesText() const
{
    std::string text;
    for (const auto &[first, last] : utf8Lines) {
        text += text.empty() ? "" : ", ";
        if (first == last) {
            text += std::to_string(first);
            continue;
        }
        // TRANSLATORS: a range of line numbers of the results log, such as "1 to 40".
        text += Format(Tr("%1 to %2"), first, last);
    }
    if (utf8Runs > utf8Lines.size()) {
        // TRANSLATORS: %1 lists ranges of lines ("1 to 8, 17 to 24"); the count is of the
        // further ranges that are not listed.
        text = Format(Trn("%1 and %n more", "%1 and %n more", utf8Runs - utf8Lines.size()), text);
    }
    return text;
}

LogEncodings JudgeLogEncodings(std::string_view bytes)
{
    LineDecoder decoder;
    decoder.Feed(bytes, true, nullptr);
    return decoder.encodings();
}

std::optional<ImpossibleScoreReason> ImpossibleScore(const ResultRecord &record)
{
    const std::string score = std::to_string(record.Score);
    if (record.Score < 0)
        return ImpossibleScoreReason{Format(Tr("the score %1 is below 0"), score),
                                     "результат " + score + " меньше 0"};
    const int level = ClassBands::LevelOf(record.ClassBand);
    if (level == 0)
        return std::nullopt;
    const std::int64_t best = ClassBands::BestPossibleScore(level, record.QuestionCount);
    if (record.Score <= best)
        return std::nullopt;
    const std::string band = Cp1251ToUtf8(record.ClassBand);
    const std::string count = std::to_string(record.QuestionCount);
    if (record.QuestionCount < 0) {
        // Only a log edited by hand counts fewer than no questions; no count of them to decline.
        return ImpossibleScoreReason{
            // TRANSLATORS: %1 is the score, %2 the number of questions, below 0.
            Format(Tr("the score %1 is above 0, the best possible score with %2 as the number of "
                      "questions"),
                   score, count),
            "результат " + score + " больше 0, наилучшего возможного при числе вопросов " + count};
    }
    return ImpossibleScoreReason{
        // TRANSLATORS: %1 is the score, %2 the best possible score, %3 a class band ("8-9").
        Format(Trn("the score %1 is above %2, the best possible score of %n question in class "
                   "band %3",
                   "the score %1 is above %2, the best possible score of %n questions in class "
                   "band %3",
                   static_cast<unsigned long long>(record.QuestionCount)),
               score, best, band),
        "результат " + score + " больше " + std::to_string(best) + ", наилучшего возможного для " +
            count + " " + QuestionsGenitive(record.QuestionCount) + " в классе " + band};
}

std::string NoteText(const ResultsLogNote &note)
{
    switch (note.kind) {
    case ResultsLogNote::Kind::StrayLines:
        if (note.FirstLine == note.LastLine)
            return Format(Tr("line %1: not part of a record, skipped"), note.FirstLine);
        return Format(Tr("lines %1 to %2: not part of a record, skipped"), note.FirstLine,
                      note.LastLine);
    case ResultsLogNote::Kind::TextBeforeRecord:
        // TRANSLATORS: %2 is the text itself, as the log has it.
        return Format(Tr("line %1: text before the record's first line ignored: \"%2\""),
                      note.FirstLine, note.Detail);
    case ResultsLogNote::Kind::DamagedRecord:
        // TRANSLATORS: %2 says what is wrong with the record ("line 12 should begin with ...").
        return Format(Tr("line %1: damaged record skipped (%2)"), note.FirstLine, DetailFor(note));
    case ResultsLogNote::Kind::DuplicateRecord:
        return Format(Tr("line %1: the record repeats, all eight lines, the one on line %2 (a kept "
                         "record written again?); counted once"),
                      note.FirstLine, note.LastLine);
    case ResultsLogNote::Kind::TextAfterEndMark:
        return Format(Tr("line %1: the text ends at an end-of-file mark (byte 26); what follows it "
                         "was not read"),
                      note.FirstLine);
    }
    // TRANSLATORS: a line number of the results log and what was found there.
    return Format(Tr("line %1: %2"), note.FirstLine, DetailFor(note));
}

ResultsLogReader::ResultsLogReader(const std::string &path)
try : m_path(path), m_parser(LogSource(path, m_encodings), path) {
} catch (const InOutError &error) {
    throw ToolError(Format(Tr("cannot read %1: %2"), path, RunTimeMessage(error)));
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
        if (m_encodings.mixed()) {
            // TRANSLATORS: %1 lists ranges of lines ("1 to 8, 17 to 24").
            notes.Add(Format(Tr("lines %1 are saved in UTF-8 (an editor saved the log again?), "
                                "the others in Windows-1251, as the program appends them; each "
                                "line was read in its own encoding. Save the log as Windows-1251 "
                                "before the next test"),
                             m_encodings.LinesText()));
        } else {
            notes.Add(Tr("the log is saved in UTF-8 (an editor saved it again?) and was read as "
                         "such; the program appends its records in Windows-1251, so save the log "
                         "back as Windows-1251 before the next test"));
        }
    }
    const auto note = [&notes, &also](const ResultsLogNote &found) {
        notes.Add(NoteText(found));
        if (also)
            also(found);
    };
    try {
        while (m_parser.Next(record, m_line, note)) {
            if (const auto why = ImpossibleScore(record)) {
                // The reason is the tool's own, in the reader's language already; the page gets
                // its Russian wording.
                notes.Add(Format(Tr("line %1: damaged record skipped (%2)"), m_line, why->text));
                if (also)
                    also({ResultsLogNote::Kind::DamagedRecord, m_line, m_line, why->text,
                          why->russian});
                continue;
            }
            const std::string lines = ResultRecordLines(record);
            const auto [first, fresh] = m_seen.try_emplace(
                RecordKey{Fnv1a(lines), std::hash<std::string>{}(lines)}, m_line);
            if (!fresh) {
                note({ResultsLogNote::Kind::DuplicateRecord, m_line, first->second, {}, {}});
                continue;
            }
            return true;
        }
        return false;
    } catch (const InOutError &error) {
        throw ToolError(Format(Tr("cannot read %1: %2"), m_path, RunTimeMessage(error)));
    }
}

} // namespace tavelin::tools
