#include "resultrecord.h"

#include "cp1251.h"
#include "openfile.h"
#include "textappender.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace tavelin {
namespace {

constexpr const char *kLineEnd = "\r\n";

// strftime speaks the locale's character set, UTF-8 here; the log is Windows-1251. Text that is
// not UTF-8 comes from an 8-bit locale and is kept as it is.
std::string LocaleTextToCp1251(const std::string &text)
{
    if (!IsValidUtf8(text))
        return text;
    // A character the code page cannot hold becomes "?"; the rest stays readable.
    return Utf8ToCp1251Replacing(text);
}

std::string FormatLocal(std::time_t when, const char *format)
{
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return {};
    std::array<char, 256> buffer{};
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
    return LocaleTextToCp1251(std::string(buffer.data(), length));
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool StartsWithDashes(std::string_view line)
{
    return line.size() >= kResultDashes && line.find_first_not_of('-') >= kResultDashes;
}

// A count as the program writes it: decimal, optional minus sign, no blanks.
bool ParseCount(std::string_view text, std::int32_t &value)
{
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string_view::npos)
        return false;
    return ParseInteger(text, value);
}

ResultsLogNote Damaged(std::size_t firstLine, std::string why, std::string russian)
{
    return {ResultsLogNote::Kind::DamagedRecord, firstLine, firstLine, std::move(why),
            std::move(russian)};
}

} // namespace

const std::string &ResultLabelBytes(std::size_t index)
{
    static const std::array<std::string, 7> labels = [] {
        std::array<std::string, 7> cp1251;
        for (std::size_t i = 0; i < cp1251.size(); ++i)
            cp1251[i] = ProgramText(kResultLabels[i]);
        return cp1251;
    }();
    return labels.at(index);
}

std::string ResultRecordLines(const ResultRecord &record)
{
    const std::string *texts[] = {&record.Date, &record.Time, &record.Name, &record.ClassBand,
                                  &record.ThirdField};
    std::string lines;
    for (std::size_t i = 0; i < std::size(texts); ++i)
        lines += ResultLabelBytes(i) + *texts[i] + kLineEnd;
    lines += ResultLabelBytes(5) + std::to_string(record.QuestionCount) + kLineEnd;
    lines += ResultLabelBytes(6) + std::to_string(record.Score) + kLineEnd;
    lines += std::string(kResultDashes, '-') + kLineEnd;
    return lines;
}

std::string FormatLocalDate(std::time_t when)
{
    return FormatLocal(when, "%x");
}

std::string FormatLocalTime(std::time_t when)
{
    return FormatLocal(when, "%X");
}

std::string ResultRecordText(ResultRecord entry, Clock &clock)
{
    entry.Date = FormatLocalDate(clock.Now());
    entry.Time = FormatLocalTime(clock.Now());
    return ResultRecordLines(entry);
}

void AppendResultRecord(const std::string &fileSystemPath, const ResultRecord &entry, Clock &clock)
{
    TextAppender log(fileSystemPath);
    log.Append(ResultRecordText(entry, clock));
}

void CheckResultsLog(const std::string &fileSystemPath)
{
    OpenRegularFile(fileSystemPath, OpenFor::Appending);
}

ResultRecordError::ResultRecordError(const InOutError &logError, const std::string &pendingPath)
    : Error(std::string(logError.what()) + "\nРезультат сохранён в файле " +
            InOutError::AbsolutePath(pendingPath)),
      m_logError(logError), m_kept(true)
{}

ResultRecordError::ResultRecordError(const InOutError &logError, const InOutError &pendingError)
    : Error(std::string(logError.what()) +
            (pendingError.path().empty()
                 ? "\nРезультат не сохранён: " + pendingError.message()
                 : "\nРезультат не удалось сохранить и в файле " + pendingError.path() + ": " +
                       pendingError.message())),
      m_logError(logError)
{}

namespace {

// The log's own failure, told apart from those of the pending file on its way out of Drain.
struct LogFailure {
    InOutError error;
};

// The pending records and the new one as one piece. A pending file cut short by a stop in the
// middle of a write keeps what it has; the new record still starts on a line of its own.
std::string AfterPending(std::string_view held, const std::string &record)
{
    std::string piece(held);
    if (!piece.empty() && !piece.ends_with("\r\n"))
        piece += kLineEnd;
    return piece + record;
}

// Appends the pending records, then `record`, to the open log.
void AppendAfterPending(TextAppender &log, const std::string &pendingPath,
                        const std::string &record)
{
    const auto append = [&log](std::string_view piece) {
        try {
            log.Append(piece);
        } catch (const InOutError &error) {
            throw LogFailure{error};
        }
    };
    std::optional<TextAppender> pending;
    try {
        if (!pendingPath.empty())
            pending.emplace(pendingPath);
    } catch (const InOutError &error) {
        append(record);
        // Nothing pending, or a pending file that cannot be opened, which is left for later:
        // this record is not held back for it.
        if (error.code() == static_cast<int>(IoCode::FileNotFound))
            return;
        throw;
    }
    if (!pending) {
        append(record);
        return;
    }
    bool written = false;
    try {
        pending->Drain([&](std::string_view held) {
            append(AfterPending(held, record));
            written = true;
        });
    } catch (const InOutError &) {
        if (!written)
            append(record);
        throw;
    }
}

} // namespace

void WriteResultRecord(const std::string &logPath, const std::string &pendingPath,
                       const ResultRecord &entry, Clock &clock)
{
    const std::string record = ResultRecordText(entry, clock);
    std::optional<InOutError> logError;
    try {
        std::optional<TextAppender> log;
        try {
            log.emplace(logPath);
        } catch (const InOutError &error) {
            throw LogFailure{error};
        }
        AppendAfterPending(*log, pendingPath, record);
        return;
    } catch (const LogFailure &failure) {
        logError = failure.error;
    }
    try {
        std::error_code ignored; // a folder that cannot be made fails the open below
        const std::filesystem::path folder = std::filesystem::path(pendingPath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        TextAppender(pendingPath, TextAppender::Creation::CreateIfMissing).Append(record);
    } catch (const InOutError &pendingError) {
        throw ResultRecordError(*logError, pendingError);
    }
    throw ResultRecordError(*logError, pendingPath);
}

ResultsLogParser::ResultsLogParser(const std::string &path) : m_path(path), m_file(path) {}

ResultsLogParser::ResultsLogParser(TextReader::Source source, const std::string &name)
    : m_path(name), m_file(std::move(source), name)
{}

bool ResultsLogParser::ReadLine(std::string &line, std::size_t &number)
{
    if (m_unread) {
        line = std::move(m_unread->first);
        number = m_unread->second;
        m_unread.reset();
        return true;
    }
    if (m_chunkPos == std::string::npos) {
        if (m_file.AtEnd())
            return false;
        m_file.ReadLine(m_chunk);
        m_chunkPos = 0;
    }
    // The program ends its lines with CR LF; a log that passed through another system's editor
    // may end them with LF alone.
    const std::size_t lf = m_chunk.find('\n', m_chunkPos);
    line.assign(m_chunk, m_chunkPos, lf == std::string::npos ? std::string::npos : lf - m_chunkPos);
    m_chunkPos = lf == std::string::npos ? std::string::npos : lf + 1;
    number = ++m_lineNumber;
    return true;
}

void ResultsLogParser::Unread(std::string line, std::size_t number)
{
    m_unread.emplace(std::move(line), number);
}

bool ResultsLogParser::Next(ResultRecord &record, std::size_t &firstLine, const NoteSink &note)
{
    const std::string &first = ResultLabelBytes(0);
    std::string line;
    std::size_t number = 0;
    std::size_t strayFirst = 0;
    std::size_t strayLast = 0;
    const auto noteStray = [&] {
        if (strayFirst == 0)
            return;
        note({ResultsLogNote::Kind::StrayLines, strayFirst, strayLast, {}, {}});
        strayFirst = 0;
    };

    while (ReadLine(line, number)) {
        if (IsBlank(line))
            continue;
        const std::size_t at = line.find(first);
        if (at == std::string::npos) {
            if (strayFirst == 0)
                strayFirst = number;
            strayLast = number;
            continue;
        }
        noteStray();
        // The program appends without a line end of its own, so a record may start on a line
        // whose end was missing.
        if (at > 0) {
            note({ResultsLogNote::Kind::TextBeforeRecord,
                  number,
                  number,
                  Cp1251ToUtf8(std::string_view(line).substr(0, at)),
                  {}});
        }
        firstLine = number;
        record.Date.assign(line, at + first.size());
        if (ReadRest(record, firstLine, note))
            return true;
    }
    noteStray();
    if (!m_endChecked) {
        m_endChecked = true;
        // The mark stands on the last line read, or on a new one when that line had ended.
        if (m_file.TextAfterEndMark()) {
            const std::size_t markLine = m_lineNumber + (m_file.lastLineEnded() ? 1 : 0);
            note({ResultsLogNote::Kind::TextAfterEndMark, markLine, markLine, {}, {}});
        }
    }
    return false;
}

bool ResultsLogParser::ReadRest(ResultRecord &record, std::size_t firstLine, const NoteSink &note)
{
    std::string *fields[] = {&record.Time, &record.Name, &record.ClassBand, &record.ThirdField};
    std::string line;
    std::size_t number = 0;

    for (std::size_t i = 1; i <= 7; ++i) {
        if (!ReadLine(line, number)) {
            note(Damaged(firstLine,
                         "the log ends after line " + std::to_string(m_lineNumber) +
                             (i < 7 ? ", before the line \"" + std::string(kResultLabels[i]) + "\""
                                    : ", before the line of dashes"),
                         "журнал кончается после строки " + std::to_string(m_lineNumber) +
                             (i < 7 ? ", перед строкой «" + std::string(kResultLabels[i]) + "»"
                                    : ", перед строкой из дефисов")));
            return false;
        }
        if (i == 7) {
            const std::string_view rest =
                StartsWithDashes(line) ? std::string_view(line).substr(kResultDashes) : line;
            // A next record joined to the dashes, its log having lost a line end, stays readable.
            const bool joined =
                !IsBlank(rest) && rest.find(ResultLabelBytes(0)) != std::string::npos;
            if (!StartsWithDashes(line) || (!IsBlank(rest) && !joined)) {
                note(Damaged(firstLine,
                             "line " + std::to_string(number) + " should be a line of " +
                                 std::to_string(kResultDashes) + " dashes",
                             "строка " + std::to_string(number) + " должна состоять из " +
                                 std::to_string(kResultDashes) + " дефисов"));
                SkipDamaged(std::move(line), number);
                return false;
            }
            if (joined)
                Unread(std::string(rest), number);
            return true;
        }
        const std::string &label = ResultLabelBytes(i);
        if (!line.starts_with(label)) {
            note(Damaged(firstLine,
                         "line " + std::to_string(number) + " should begin with \"" +
                             std::string(kResultLabels[i]) + "\"",
                         "строка " + std::to_string(number) + " должна начинаться с «" +
                             std::string(kResultLabels[i]) + "»"));
            SkipDamaged(std::move(line), number);
            return false;
        }
        const std::string_view value = std::string_view(line).substr(label.size());
        if (i <= 4) {
            fields[i - 1]->assign(value);
            continue;
        }
        std::int32_t &count = i == 5 ? record.QuestionCount : record.Score;
        if (!ParseCount(value, count)) {
            note(Damaged(firstLine,
                         "line " + std::to_string(number) + ": \"" + Cp1251ToUtf8(value) +
                             "\" is not a number",
                         "строка " + std::to_string(number) + ": «" + Cp1251ToUtf8(value) +
                             "» — не число"));
            SkipDamaged({}, number);
            return false;
        }
    }
    return true;
}

// Skips the rest of a damaged record: up to its line of dashes, or to the next record's first
// line, which is left to be read.
void ResultsLogParser::SkipDamaged(std::string line, std::size_t number)
{
    const std::string &first = ResultLabelBytes(0);
    for (bool have = !line.empty(); have || ReadLine(line, number); have = false) {
        if (line.find(first) != std::string::npos) {
            Unread(std::move(line), number);
            return;
        }
        if (StartsWithDashes(line))
            return;
    }
}

} // namespace tavelin
