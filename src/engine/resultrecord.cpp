#include "resultrecord.h"

#include "cp1251.h"
#include "openfile.h"
#include "sizelimits.h"
#include "textappender.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>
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
    return ResultRecordLines(StampResultRecord(std::move(entry), clock));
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

namespace {

// What a file of the user's could not do, in words for the box after a test.
std::string Reason(const Error &error)
{
    if (const auto *content = dynamic_cast<const FileContentError *>(&error))
        return content->problem();
    const auto *failed = dynamic_cast<const InOutError *>(&error);
    if (!failed)
        return error.what();
    if (const auto *refused = dynamic_cast<const FileError *>(&error)) {
        if (refused->kind() == FileKind::SymbolicLink)
            return failed->message() +
                   " (это символическая ссылка, а программа по ссылкам не пишет)";
    }
    return failed->message();
}

std::string LogProblem(const InOutError &logError, std::optional<std::chrono::milliseconds> busy)
{
    std::string message = logError.what();
    if (busy) {
        message += "\nЖурнал результатов был занят другим компьютером: ждали " +
                   std::to_string((busy->count() + 500) / 1000) + " с.";
    }
    return message;
}

} // namespace

ResultRecordError::ResultRecordError(const InOutError &logError, const std::string &pendingPath,
                                     std::optional<std::chrono::milliseconds> busy)
    : Error(LogProblem(logError, busy) + "\nРезультат сохранён в файле " +
            InOutError::AbsolutePath(pendingPath)),
      m_logError(logError), m_kept(true), m_busy(busy.has_value())
{}

ResultRecordError::ResultRecordError(const InOutError &logError, const InOutError &pendingError,
                                     std::optional<std::chrono::milliseconds> busy)
    : Error(LogProblem(logError, busy) +
            (pendingError.path().empty() ? "\nРезультат не сохранён: " + pendingError.message()
                                         : "\nРезультат не удалось сохранить и в файле " +
                                               pendingError.path() + ": " + Reason(pendingError))),
      m_logError(logError), m_busy(busy.has_value())
{}

PendingResultsError::PendingResultsError(const std::string &pendingPath, const std::string &reason)
    : Error("Результат записан в журнал результатов.\nНо отложенные результаты из файла " +
            InOutError::AbsolutePath(pendingPath) + " в журнал не перенесены: " + reason +
            ".\nОни остаются в этом файле до следующего раза.")
{}

std::string UserPendingResultsFile(const char *xdgDataHome, const char *home)
{
    std::string folder;
    if (xdgDataHome && xdgDataHome[0] == '/')
        folder = xdgDataHome;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.local/share";
    else
        return {};
    if (!folder.ends_with('/'))
        folder += '/';
    return folder + "tavelin/" + kPendingResultsFile;
}

std::string SentMarkFile(const std::string &pendingPath)
{
    return pendingPath + ".sent";
}

namespace {

// The log's own failure, told apart from those of the pending file.
struct LogFailure {
    InOutError error;
    std::optional<std::chrono::milliseconds> busy = {}; // its lock was held by another
};

// The pending file's failure after the new record reached the log, in words.
struct PendingFailure {
    std::string reason;
};

// How far the results log has taken the pending file: a byte offset in a file of its own beside
// it, twenty digits and a line end, written in place. It is moved on as soon as a piece of the
// pending file is written to the log, before the log is synced, so that a program stopped during
// that long sync finds the piece taken and does not write it again; the pending file itself is
// emptied only once the log holds everything on its disk. A mark past the end of the pending file
// is left over from a stop after the emptying and counts as 0.
class SentMark {
public:
    // Opens the mark, made when missing; raises FileError.
    explicit SentMark(const std::string &pendingPath) : m_path(SentMarkFile(pendingPath))
    {
        struct stat status {};
        // Not O_APPEND: the mark is rewritten in place.
        m_fd = OpenWithoutWaiting(m_path, O_RDWR | O_CREAT | O_NOFOLLOW, status, 0600);
        if (!S_ISREG(status.st_mode))
            throw FileError(KindOf(status.st_mode), m_path);
    }

    // The offset kept, 0 for a mark that is empty or not a mark.
    off_t Read(off_t pendingSize) const
    {
        std::array<char, kWidth + 1> text{};
        if (ReadAt(m_fd.get(), text.data(), text.size(), 0, m_path) != text.size() ||
            text[kWidth] != '\n')
            return 0;
        off_t offset = 0;
        for (std::size_t i = 0; i < kWidth; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return 0;
            offset = offset * 10 + (text[i] - '0');
            if (offset > pendingSize)
                return 0;
        }
        return offset;
    }

    // Raises InOutError when the mark cannot be written.
    void Write(off_t offset)
    {
        std::array<char, kWidth + 2> text{};
        std::snprintf(text.data(), text.size(), "%0*lld\n", int(kWidth),
                      static_cast<long long>(offset));
        ssize_t n = 0;
        do {
            n = ::pwrite(m_fd.get(), text.data(), kWidth + 1, 0);
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(kWidth + 1))
            throw InOutError::FromErrno(n < 0 ? errno : ENOSPC, m_path);
    }

    void Sync() { ::fsync(m_fd.get()); }

    // The mark of `pendingPath`, when there is one, set back to 0 if it lies past `pendingSize`
    // (left over by a stop after the emptying): records kept from now on must not be skipped.
    static void ForgetStale(const std::string &pendingPath, off_t pendingSize)
    {
        try {
            if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(
                    std::filesystem::path(SentMarkFile(pendingPath)))))
                return;
            SentMark mark(pendingPath);
            std::array<char, 1> first{};
            if (ReadAt(mark.m_fd.get(), first.data(), 1, 0, mark.m_path) == 1 &&
                mark.Read(pendingSize) == 0) {
                mark.Write(0);
                mark.Sync();
            }
        } catch (const std::exception &) {
            // Best effort: the record is kept in any case.
        }
    }

private:
    static constexpr std::size_t kWidth = 20;
    std::string m_path;
    FileDescriptor m_fd;
};

// A whole number of units from the front of `chunk`: up to the end of its last unit, or of its
// last line when it holds no unit's end; all of it at the end of the file.
std::size_t WholeUnits(std::string_view chunk, bool endOfFile, std::string_view unitEnd)
{
    if (endOfFile)
        return chunk.size();
    if (const std::size_t at = chunk.rfind(unitEnd); at != std::string_view::npos)
        return at + unitEnd.size();
    if (const std::size_t at = chunk.rfind('\n'); at != std::string_view::npos)
        return at + 1;
    return chunk.size();
}

void WriteToLog(TextAppender::Locked &log, std::string_view bytes)
{
    try {
        log.Write(bytes);
    } catch (const InOutError &error) {
        throw LogFailure{error};
    }
}

void SyncLog(TextAppender::Locked &log)
{
    try {
        log.Sync();
    } catch (const InOutError &error) {
        throw LogFailure{error};
    }
}

// The new record alone, when the pending file cannot be taken now: it is not held back for it.
[[noreturn]] void WriteAloneThenReport(TextAppender::Locked &log, const std::string &record,
                                       const Error &pendingError)
{
    WriteToLog(log, record);
    SyncLog(log);
    throw PendingFailure{Reason(pendingError)};
}

// Writes the pending units, in their order, then `record`, to the locked log and syncs it; then
// empties the pending file. The pending file is read a piece at a time: its size is bounded, the
// memory for it by one piece.
void WriteAfterPending(TextAppender::Locked &log, const std::string &pendingPath,
                       const std::string &record, std::string_view unitEnd,
                       std::chrono::milliseconds lockWait)
{
    std::optional<TextAppender> pending;
    try {
        if (!pendingPath.empty())
            pending.emplace(pendingPath, TextAppender::Creation::OwnMustExist);
    } catch (const InOutError &error) {
        if (error.code() != static_cast<int>(IoCode::FileNotFound))
            WriteAloneThenReport(log, record, error);
    }
    if (!pending) {
        WriteToLog(log, record);
        SyncLog(log);
        return;
    }
    std::optional<TextAppender::Locked> held;
    std::optional<SentMark> mark;
    off_t from = 0;
    try {
        held.emplace(pending->Lock(lockWait));
        if (held->end() == 0) {
            WriteToLog(log, record);
            SyncLog(log);
            return;
        }
        if (static_cast<std::uint64_t>(held->end()) > limits::kPendingResultsBytes)
            throw FileTooLargeError(pendingPath, static_cast<std::uint64_t>(held->end()),
                                    limits::kPendingResultsBytes);
        mark.emplace(pendingPath);
        from = mark->Read(held->end());
    } catch (const InOutError &error) {
        WriteAloneThenReport(log, record, error);
    } catch (const FileContentError &error) {
        WriteAloneThenReport(log, record, error);
    }

    const off_t size = held->end();
    std::string chunk;
    off_t taken = from;
    while (taken < size) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<off_t>(size - taken, static_cast<off_t>(limits::kResultsLogChunkBytes)));
        chunk.resize(want);
        std::size_t got = 0;
        try {
            got = ReadAt(pending->fd(), chunk.data(), want, taken, pendingPath);
        } catch (const InOutError &error) {
            // What was taken so far stays in the log, marked; the rest waits.
            WriteAloneThenReport(log, record, error);
        }
        const bool last = got < want || taken + static_cast<off_t>(got) == size;
        chunk.resize(got);
        const std::size_t whole = WholeUnits(chunk, last, unitEnd);
        chunk.resize(whole);
        // A pending file cut short by a stop in the middle of a write keeps what it has; the
        // next record still starts on a line of its own.
        const off_t before = log.end();
        if (last && !chunk.empty() && !chunk.ends_with(kLineEnd))
            chunk += kLineEnd;
        try {
            WriteToLog(log, chunk);
        } catch (const LogFailure &) {
            // Nothing of this drain stays: the mark goes back to where it was, and the new record
            // joins the pending file in the caller.
            log.TakeBackTo(log.start());
            try {
                mark->Write(from);
            } catch (const InOutError &) {
            }
            throw;
        }
        try {
            mark->Write(taken + static_cast<off_t>(whole));
        } catch (const InOutError &error) {
            // Not marked, so not written: it would come again.
            log.TakeBackTo(before);
            WriteAloneThenReport(log, record, error);
        }
        taken += static_cast<off_t>(whole);
        if (last)
            break;
    }
    WriteToLog(log, record);
    try {
        SyncLog(log);
    } catch (const LogFailure &) {
        // The log took none of it after all (Sync took it back): the pending file is whole again.
        try {
            mark->Write(from);
        } catch (const InOutError &) {
        }
        throw;
    }
    // Emptied, not removed: another process may be waiting for the lock on this very file. A stop
    // before the mark goes back to 0 leaves it past the end, where it counts as 0.
    try {
        held->Empty();
        mark->Write(0);
        mark->Sync();
    } catch (const InOutError &error) {
        throw PendingFailure{Reason(error)};
    }
}

// Appends `record` to the pending file, made with its folder when missing.
void KeepRecord(const std::string &pendingPath, const std::string &record,
                std::chrono::milliseconds lockWait)
{
    std::error_code ignored; // a folder that cannot be made fails the open below
    const std::filesystem::path folder = std::filesystem::path(pendingPath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    TextAppender pending(pendingPath, TextAppender::Creation::CreateIfMissing);
    TextAppender::Locked held = pending.Lock(lockWait);
    SentMark::ForgetStale(pendingPath, held.end());
    held.Write(record);
    held.Sync();
}

} // namespace

SharedAppendOutcome AppendThroughPending(const std::string &logPath, const std::string &pendingPath,
                                         const std::string &piece, const SharedFileUnits &units,
                                         const LockWaitObserver &waiting,
                                         std::chrono::milliseconds lockWait)
{
    SharedAppendOutcome outcome;
    try {
        std::optional<TextAppender> log;
        std::optional<TextAppender::Locked> locked;
        try {
            log.emplace(logPath);
            locked.emplace(log->Lock(lockWait, waiting));
        } catch (const FileBusyError &error) {
            throw LogFailure{error, error.waited()};
        } catch (const InOutError &error) {
            throw LogFailure{error};
        }
        // An empty file gets its head first, under the same lock and taken back with the rest.
        if (!units.head.empty() && locked->end() == 0)
            WriteToLog(*locked, units.head);
        WriteAfterPending(*locked, pendingPath, piece, units.unitEnd, lockWait);
        return outcome;
    } catch (const LogFailure &failure) {
        outcome.logError = failure.error;
        outcome.busy = failure.busy;
    } catch (const PendingFailure &failure) {
        outcome.pendingProblem = failure.reason;
        return outcome;
    }
    try {
        KeepRecord(pendingPath, piece, lockWait);
    } catch (const InOutError &pendingError) {
        outcome.keepError = std::current_exception();
        outcome.keepReason = Reason(pendingError);
    }
    return outcome;
}

ResultRecord StampResultRecord(ResultRecord entry, Clock &clock)
{
    entry.Date = FormatLocalDate(clock.Now());
    entry.Time = FormatLocalTime(clock.Now());
    return entry;
}

void WriteStampedResultRecord(const std::string &logPath, const std::string &pendingPath,
                              const ResultRecord &stamped, const LockWaitObserver &waiting,
                              std::chrono::milliseconds lockWait)
{
    static const std::string recordEnd = std::string(kResultDashes, '-') + kLineEnd;
    const SharedAppendOutcome outcome = AppendThroughPending(
        logPath, pendingPath, ResultRecordLines(stamped), {recordEnd, {}}, waiting, lockWait);
    if (outcome.pendingProblem)
        throw PendingResultsError(pendingPath, *outcome.pendingProblem);
    if (!outcome.logError)
        return;
    if (outcome.keepError) {
        try {
            std::rethrow_exception(outcome.keepError);
        } catch (const InOutError &pendingError) {
            throw ResultRecordError(*outcome.logError, pendingError, outcome.busy);
        }
    }
    throw ResultRecordError(*outcome.logError, pendingPath, outcome.busy);
}

void WriteResultRecord(const std::string &logPath, const std::string &pendingPath,
                       const ResultRecord &entry, Clock &clock, const LockWaitObserver &waiting,
                       std::chrono::milliseconds lockWait)
{
    WriteStampedResultRecord(logPath, pendingPath, StampResultRecord(entry, clock), waiting,
                             lockWait);
}

ResultsLogParser::ResultsLogParser(const std::string &path) : m_path(path), m_file(path) {}

ResultsLogParser::ResultsLogParser(TextReader::Source source, const std::string &name,
                                   std::size_t linesBefore)
    : m_path(name), m_file(std::move(source), name), m_lineNumber(linesBefore)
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
