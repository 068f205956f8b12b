#include "resultslogreader.h"

#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "largeblock.h"
#include "toolerror.h"
#include "translation.h"

#include "openfile.h"
#include "sizelimits.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>
#include <utility>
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

// Which lines of the log are UTF-8, read through once; leaves the file at its start again.
LogEncodings JudgeLog(int fd, const std::string &path)
{
    std::vector<char> chunk(limits::kResultsLogChunkBytes);
    LogLineDecoder decoder;
    for (;;) {
        const std::size_t got = ReadSome(fd, chunk.data(), chunk.size(), path);
        decoder.Feed(std::string_view(chunk.data(), got),
                     got == 0 ? LogLineDecoder::Ending::Last : LogLineDecoder::Ending::More,
                     nullptr);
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
          m_decoder(std::make_shared<LogLineDecoder>())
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
        m_decoder->Feed(std::string_view(chunk.data(), got),
                        m_ended ? LogLineDecoder::Ending::Last : LogLineDecoder::Ending::More,
                        &m_converted);
    }

    std::shared_ptr<FileDescriptor> m_file;
    std::string m_path;
    std::shared_ptr<LogLineDecoder> m_decoder;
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

// Two hashes of a record at once, over its fields eight bytes at a time, each field with its
// length, so that two records hash alike only where their eight lines are the same.
class RecordHash {
public:
    explicit RecordHash(const ResultRecord &record)
    {
        for (const std::string *field :
             {&record.Date, &record.Time, &record.Name, &record.ClassBand, &record.ThirdField})
            Add(*field);
        Word(static_cast<std::uint32_t>(record.QuestionCount) |
             std::uint64_t{static_cast<std::uint32_t>(record.Score)} << 32);
    }

    std::uint64_t first() const { return Mix(m_first); }
    std::uint32_t second() const { return static_cast<std::uint32_t>(Mix(m_second) >> 32); }

private:
    static std::uint64_t Mix(std::uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }

    void Word(std::uint64_t word)
    {
        m_first = Mix(m_first ^ word) + 0x9e3779b97f4a7c15ull;
        m_second = std::rotl(m_second ^ word, 29) * 0xff51afd7ed558ccdull + 0xc4ceb9fe1a85ec53ull;
    }

    void Add(std::string_view bytes)
    {
        Word(bytes.size());
        std::size_t at = 0;
        for (; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, 8);
            Word(word);
        }
        if (at < bytes.size()) {
            std::uint64_t rest = 0;
            std::memcpy(&rest, bytes.data() + at, bytes.size() - at);
            Word(rest);
        }
    }

    std::uint64_t m_first = 1;
    std::uint64_t m_second = 2;
};

// The engine says why it skipped a record in two wordings: English, and Russian for the page.
// The terminal shows the one in the reader's language, English where there is none.
const std::string &DetailFor(const ResultsLogNote &note)
{
    return !note.RussianDetail.empty() && i18n::Language() == "ru" ? note.RussianDetail
                                                                   : note.Detail;
}

// The Russian word for "question" after "для N" (the genitive): "для 1 вопроса", "для 5 вопросов".
const char *QuestionsGenitive(std::int64_t n)
{
    const std::int64_t last = (n < 0 ? -n : n) % 100;
    return last % 10 == 1 && last != 11 ? "вопроса" : "вопросов";
}

} // namespace

void LogLineDecoder::Feed(std::string_view fresh, Ending ending, std::string *out)
{
    const bool last = ending == Ending::Last;
    // The bytes held back from the last call, then the fresh ones; the fresh ones alone, as
    // they are, when nothing was held back.
    const bool joined = !m_pending.empty();
    if (joined)
        m_pending.append(fresh);
    const std::string_view data = joined ? std::string_view(m_pending) : fresh;
    std::size_t from = 0;
    while (from < data.size()) {
        if (m_ended) {
            Emit(out, data.substr(from));
            from = data.size();
            break;
        }
        const std::size_t end = FindLineEnd(data, from);
        if (end == std::string::npos) {
            const std::string_view rest = data.substr(from);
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
        if (data[end] == '\r' && end + 1 == data.size() && ending == Ending::More)
            break; // its LF may come with the next chunk
        Piece(data.substr(from, end - from), out);
        if (data[end] == '\x1A') {
            m_ended = true;
            from = end;
            continue;
        }
        const std::size_t endLength =
            data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1;
        Emit(out, data.substr(end, endLength));
        from = end + endLength;
        ++m_lineNumber;
    }
    if (joined)
        m_pending.erase(0, from);
    else
        m_pending.assign(data.substr(from));
    if (last)
        Close();
}

LogEncodings LogLineDecoder::EncodingsSoFar() const
{
    LogLineDecoder copy = *this;
    copy.Close();
    return copy.m_encodings;
}

void LogLineDecoder::Emit(std::string *out, std::string_view bytes)
{
    if (out)
        out->append(bytes);
}

void LogLineDecoder::Piece(std::string_view text, std::string *out)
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

void LogLineDecoder::Close()
{
    if (!m_open)
        return;
    m_open = false;
    ++m_encodings.utf8Runs;
    if (m_encodings.utf8Lines.size() < LogEncodings::kRangesKept)
        m_encodings.utf8Lines.emplace_back(m_runFirst, m_runLast);
}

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
    LogLineDecoder decoder;
    decoder.Feed(bytes, LogLineDecoder::Ending::Last, nullptr);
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

std::size_t FindLineEnd(std::string_view bytes, std::size_t from)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t at = from;
    while (at < bytes.size()) {
        // Eight bytes at a time past those that cannot end a line (all above 26)...
        for (; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, 8);
            if (((word - kOnes * 27) & ~word & kHighBits) != 0)
                break;
        }
        // ...then the eight with a byte below 27 one at a time.
        for (const std::size_t stop = std::min(bytes.size(), at + 8); at < stop; ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == '\r' || byte == '\n' || byte == 26)
                return at;
        }
    }
    return std::string_view::npos;
}

std::string EncodingNote(const LogEncodings &encodings)
{
    if (!encodings.anyUtf8())
        return {};
    if (encodings.mixed()) {
        // TRANSLATORS: %1 lists ranges of lines ("1 to 8, 17 to 24").
        return Format(Tr("lines %1 are saved in UTF-8 (an editor saved the log again?), the "
                         "others in Windows-1251, as the program appends them; each line was "
                         "read in its own encoding. Save the log as Windows-1251 before the next "
                         "test"),
                      encodings.LinesText());
    }
    return Tr("the log is saved in UTF-8 (an editor saved it again?) and was read as such; the "
              "program appends its records in Windows-1251, so save the log back as "
              "Windows-1251 before the next test");
}

RecordSifter::~RecordSifter()
{
    FreeLargeBlock(m_slots, m_capacity * sizeof(Seen));
}

RecordSifter::RecordSifter(RecordSifter &&other) noexcept
    : m_slots(std::exchange(other.m_slots, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_count(std::exchange(other.m_count, 0))
{}

RecordSifter &RecordSifter::operator=(RecordSifter &&other) noexcept
{
    if (this != &other) {
        FreeLargeBlock(m_slots, m_capacity * sizeof(Seen));
        m_slots = std::exchange(other.m_slots, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

void RecordSifter::Grow()
{
    const std::size_t capacity = std::max<std::size_t>(1024, 2 * m_capacity);
    auto *slots = static_cast<Seen *>(AllocateLargeBlock(capacity * sizeof(Seen)));
    std::fill(slots, slots + capacity, Seen{});
    for (std::size_t i = 0; i < m_capacity; ++i) {
        if (m_slots[i].line == 0)
            continue;
        std::size_t at = m_slots[i].first & (capacity - 1);
        while (slots[at].line != 0)
            at = (at + 1) & (capacity - 1);
        slots[at] = m_slots[i];
    }
    FreeLargeBlock(m_slots, m_capacity * sizeof(Seen));
    m_slots = slots;
    m_capacity = capacity;
}

void RecordSifter::Prefetch(const ResultRecord &record) const
{
    if (m_capacity != 0)
        __builtin_prefetch(&m_slots[RecordHash(record).first() & (m_capacity - 1)]);
}

bool RecordSifter::Admit(const ResultRecord &record, std::size_t line,
                         const ResultsLogParser::NoteSink &note)
{
    if (const auto why = ImpossibleScore(record)) {
        note({ResultsLogNote::Kind::DamagedRecord, line, line, why->text, why->russian});
        return false;
    }
    const RecordHash hash(record);
    const Seen seen{hash.first(), hash.second(),
                    static_cast<std::uint32_t>(
                        std::min<std::size_t>(line, std::numeric_limits<std::uint32_t>::max()))};
    if (2 * (m_count + 1) > m_capacity)
        Grow();
    std::size_t at = seen.first & (m_capacity - 1);
    for (; m_slots[at].line != 0; at = (at + 1) & (m_capacity - 1)) {
        if (m_slots[at].first == seen.first && m_slots[at].second == seen.second) {
            note({ResultsLogNote::Kind::DuplicateRecord, line, m_slots[at].line, {}, {}});
            return false;
        }
    }
    m_slots[at] = seen;
    ++m_count;
    return true;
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
        notes.Add(EncodingNote(m_encodings));
    }
    const auto note = [&notes, &also](const ResultsLogNote &found) {
        notes.Add(NoteText(found));
        if (also)
            also(found);
    };
    try {
        while (m_parser.Next(record, m_line, note)) {
            if (m_sifter.Admit(record, m_line, note))
                return true;
        }
        return false;
    } catch (const InOutError &error) {
        throw ToolError(Format(Tr("cannot read %1: %2"), m_path, RunTimeMessage(error)));
    }
}

} // namespace tavelin::tools
