#pragma once

#include "clock.h"
#include "ioerror.h"
#include "textappender.h"
#include "textreader.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavelin {

// One test as the results log records it: eight lines, each of the first seven a label and its
// value, the last one 46 dashes, every line ended with CR LF. Texts are Windows-1251 bytes, as
// the log holds them.
struct ResultRecord {
    std::string Date;
    std::string Time;
    std::string Name;
    std::string ClassBand;
    std::string ThirdField;
    std::int32_t QuestionCount = 0;
    std::int32_t Score = 0;
};

// The labels of the record's lines 1 to 7, in UTF-8; the log holds them in Windows-1251.
inline constexpr std::array<std::string_view, 7> kResultLabels = {
    "Дата  : ",
    "Время : ",
    "Ф.И.О.: ",
    "Класс : ",
    "ЮГП   : ",
    "Количество вопросов: ",
    "Результат          : ",
};
// The closing line of a record is this many hyphen-minus characters.
inline constexpr std::size_t kResultDashes = 46;

// The label of line `index` + 1 as the log holds it, in Windows-1251.
const std::string &ResultLabelBytes(std::size_t index);

// The eight lines of a record, each ended with CR LF; numbers in decimal, texts byte for byte.
std::string ResultRecordLines(const ResultRecord &record);

// The local date and time of `when` in the regional formats (the LC_TIME locale's date and time
// representations), as Windows-1251 text.
std::string FormatLocalDate(std::time_t when);
std::string FormatLocalTime(std::time_t when);

// The record of a test ending now: `entry` with the local date and time. The clock is read
// twice: for the date, then for the time. Returns its eight lines.
std::string ResultRecordText(ResultRecord entry, Clock &clock);

// Appends the record of a test ending now to the results log at `fileSystemPath`, which must
// exist. Raises InOutError when the log cannot be opened or written; the log then holds no part
// of the record.
void AppendResultRecord(const std::string &fileSystemPath, const ResultRecord &entry, Clock &clock);

// Whether the results log can take a record now, decided as the record is appended: the log must
// exist, be a regular file (a device takes a record nowhere a teacher finds it) and be open to
// reading (its end mark is cut) and writing. Opens it and closes it again, writing nothing. Raises
// a FileError, naming the log. The check before a test, the room check (check-config) and
// the menu launcher all ask this.
void CheckResultsLog(const std::string &fileSystemPath);

// The name of the file, in the user's data folder, that keeps the records the results log could
// not take.
inline constexpr const char *kPendingResultsFile = "pending-results.log";

// A record the results log could not take. The message is the log's error (the run-time's
// message, the log on the next line; a line that says the log was busy when another program held
// its lock all the while), then a line that says where the record was kept, or that it could not
// be kept either and why.
class ResultRecordError : public Error {
public:
    // The record was kept in `pendingPath`.
    ResultRecordError(const InOutError &logError, const std::string &pendingPath,
                      std::optional<std::chrono::milliseconds> busy = {});
    // The record could not be kept either.
    ResultRecordError(const InOutError &logError, const InOutError &pendingError,
                      std::optional<std::chrono::milliseconds> busy = {});

    const InOutError &logError() const { return m_logError; }
    bool kept() const { return m_kept; }
    // The log's lock was held by another program for the whole wait.
    bool busy() const { return m_busy; }

private:
    InOutError m_logError;
    bool m_kept = false;
    bool m_busy = false;
};

// The new record reached the log, but the records waiting in the pending file could not be
// moved there: the pending file could not be opened (a symbolic link is refused), locked, read
// or emptied, or is larger than a pending file can grow. They stay where they are for the next
// time. The message says both, with the file and why.
class PendingResultsError : public Error {
public:
    PendingResultsError(const std::string &pendingPath, const std::string &reason);
};

// The pending file of the user whose environment holds these values: in the user's data folder,
// $XDG_DATA_HOME/tavelin, or ~/.local/share/tavelin where XDG_DATA_HOME is unset, empty or not an
// absolute path (relative names are to be ignored: they would land in the class folder, the
// working folder). Empty when neither names an absolute folder.
std::string UserPendingResultsFile(const char *xdgDataHome, const char *home);

// The file beside the pending file that marks how much of it the log has taken.
std::string SentMarkFile(const std::string &pendingPath);

// Writes the record of a test ending now, with the date and time of the writing, so that no
// result is lost while the results log cannot take it.
//
// Records the log could not take wait in the pending file `pendingPath`, Windows-1251 records
// as the log holds them. Whenever the log takes writes again, they go into it first, in their
// order, then the new record, while the log stays locked, whichever log is named then. The
// pending file is read a piece at a time (never whole); after each piece reaches the log a mark
// beside the pending file (SentMarkFile) moves on, before the log is synced, and once the log
// holds everything on its disk the pending file is emptied. A record comes twice only when the
// program stops between a piece's write and its mark; none is lost.
//
// When the log cannot be opened, locked within `lockWait` or written, the record is appended,
// whole, to the pending file (created with its folder when missing, for the user alone) and
// ResultRecordError says so. `waiting` is called while another program holds the log's lock.
// PendingResultsError comes after the record reached the log, when the pending records could not
// be moved.
void WriteResultRecord(const std::string &logPath, const std::string &pendingPath,
                       const ResultRecord &entry, Clock &clock,
                       const LockWaitObserver &waiting = {},
                       std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait);

// `entry` with the local date and time of now: the clock is read twice, for the date, then for
// the time.
ResultRecord StampResultRecord(ResultRecord entry, Clock &clock);

// WriteResultRecord for a record already dated (StampResultRecord).
void WriteStampedResultRecord(const std::string &logPath, const std::string &pendingPath,
                              const ResultRecord &stamped, const LockWaitObserver &waiting = {},
                              std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait);

// How a file shared by the workstations is cut into whole units: a unit ends with `unitEnd` (a
// record's line of dashes, a line end). `head`, when not empty, is written first into a file that
// is empty when locked.
struct SharedFileUnits {
    std::string_view unitEnd;
    std::string_view head;
};

// What became of a piece appended by AppendThroughPending.
struct SharedAppendOutcome {
    // The shared file did not take the piece (and `busy` says how long its lock was waited for
    // when another program held it); the piece was kept in the pending file unless `keepError`,
    // the InOutError of the pending file as raised, and `keepReason` in words.
    std::optional<InOutError> logError;
    std::optional<std::chrono::milliseconds> busy;
    std::exception_ptr keepError;
    std::string keepReason;
    // The piece reached the shared file, but the units waiting in the pending file could not be
    // moved there: why, in words for the box after a test. They stay for the next time.
    std::optional<std::string> pendingProblem;
};

// Appends `piece`, one or more whole units, to the shared file `logPath` (which must exist), after
// the units that wait in the pending file `pendingPath`, with the guarantees WriteResultRecord
// describes: the shared file locked within `lockWait`, read from the pending file a piece at a
// time in whole units, a mark beside the pending file (SentMarkFile), synced, and the piece kept
// whole in the pending file when the shared file cannot take it. Raises nothing for the files'
// failures: they are in the outcome.
SharedAppendOutcome
AppendThroughPending(const std::string &logPath, const std::string &pendingPath,
                     const std::string &piece, const SharedFileUnits &units,
                     const LockWaitObserver &waiting = {},
                     std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait);

// What the reader of a log found besides whole records.
struct ResultsLogNote {
    enum class Kind {
        StrayLines,       // lines FirstLine to LastLine belong to no record and were skipped
        TextBeforeRecord, // Detail stood before the record's first label on FirstLine; ignored
        DamagedRecord,    // the record from FirstLine was skipped; Detail says why
        TextAfterEndMark, // a byte 26 on FirstLine ends the text, and more text follows it
        DuplicateRecord,  // the record from FirstLine repeats, all eight lines, the one on LastLine
    };
    Kind kind = Kind::StrayLines;
    std::size_t FirstLine = 0;
    std::size_t LastLine = 0;
    std::string Detail;        // UTF-8
    std::string RussianDetail; // UTF-8, the same for a page in Russian; empty when Detail is
};

// Reads the records of a results log one at a time. A line ends at CR LF, a lone CR or a lone
// LF (a log that passed through another system's editor), the last line may lack its line end,
// and a byte 26 ends the readable text. A damaged record (a missing line, a wrong label, a count
// that is not a number) is noted and skipped, and so are stray lines between records.
class ResultsLogParser {
public:
    using NoteSink = std::function<void(ResultsLogNote)>;

    // Opens the log; raises InOutError when it cannot be opened.
    explicit ResultsLogParser(const std::string &path);
    // Reads the log's Windows-1251 bytes from `source` (a log converted on its way in);
    // `name` names it in errors. The bytes may be the rest of a log after its first
    // `linesBefore` lines, from the start of a line: lines are then counted on from there.
    ResultsLogParser(TextReader::Source source, const std::string &name,
                     std::size_t linesBefore = 0);

    // The next whole record and the line it begins on, counted from 1; false at the end of the
    // log. Whatever is skipped on the way is handed to `note`. Raises InOutError when the log
    // cannot be read.
    bool Next(ResultRecord &record, std::size_t &firstLine, const NoteSink &note);

private:
    bool ReadLine(std::string &line, std::size_t &number);
    void Unread(std::string line, std::size_t number);
    bool ReadRest(ResultRecord &record, std::size_t firstLine, const NoteSink &note);
    void SkipDamaged(std::string line, std::size_t number);

    std::string m_path;
    TextReader m_file;
    std::string m_chunk; // a line as the program's reader gives it, split at LF below
    std::size_t m_chunkPos = std::string::npos;
    std::size_t m_lineNumber = 0;
    std::optional<std::pair<std::string, std::size_t>> m_unread;
    bool m_endChecked = false;
};

} // namespace tavelin
