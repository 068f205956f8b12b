#pragma once

#include "clock.h"
#include "ioerror.h"
#include "resultrecord.h"
#include "textappender.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The per-answer log: one line per test, beside the results log, for the teacher's question
// statistics. It is written only where the teacher has put a file of this name in the folder of
// the results log (an empty file will do): the program never creates it, and an older copy of
// the program never looks for it. It holds the pupils' answers, so it lives beside the results
// log and nowhere else.
inline constexpr const char *kAnswersLogFile = "tavelin-answers.csv";
// The name of the file, beside the pending results, that keeps the lines the per-answer log
// could not take.
inline constexpr const char *kPendingAnswersFile = "pending-answers.log";

// The version of the format, the first field of every line and of the head.
inline constexpr int kAnswersLogVersion = 1;

// One question as the pupil met it.
struct AskedQuestion {
    std::int32_t Section = 0; // 1 to 6
    std::int32_t Place = 0;   // 1-based place within its section in the question file
    std::int32_t Tier = 0;    // the tier it was asked at, 1 to 3
    std::int32_t Answer = 0;  // the answer number chosen
    bool Right = false;
    std::int64_t Seconds = 0; // from the question shown to the answer given
};

// The per-answer log of a results log: kAnswersLogFile in the results log's folder.
std::string AnswersLogBeside(const std::string &resultsLogPath);
// The pending file of the per-answer log: kPendingAnswersFile in the pending results' folder.
// Empty when `pendingResultsPath` is.
std::string PendingAnswersBeside(const std::string &pendingResultsPath);

// Whether the teacher has switched the per-answer log on: something stands at `path` (a link
// that leads nowhere too, so that it is reported rather than ignored).
bool AnswersLogSwitchedOn(const std::string &path);

// The head of the file, written into an empty per-answer log before its first line: a UTF-8
// byte order mark, then the format's name and version and the columns' headings, CR LF.
const std::string &AnswersLogHead();

// One test's line, UTF-8, ended with CR LF: the format version, the record's seven fields
// (converted from Windows-1251), the bank's fingerprint, the number of questions answered, then
// one field per question in the order asked: "<section>.<place> t<tier> a<answer> <+|-> <s>s".
// Fields are separated by ";"; a text holding ";", a quote, or a blank at an end is quoted, a
// quote inside doubled.
std::string AnswersLogLine(const ResultRecord &stamped, std::string_view fingerprint,
                           const std::vector<AskedQuestion> &asked);

// A line of the per-answer log as read back.
struct AnswersLogEntry {
    ResultRecord Record; // UTF-8 texts
    std::string Fingerprint;
    std::vector<AskedQuestion> Asked;
};
// Reads a line (without its line end); false with `why` set when it is not a line of this
// format's version. A line of another version says so in `why`.
bool ParseAnswersLogLine(std::string_view line, AnswersLogEntry &entry, std::string &why);

// Whether the per-answer log can take a line now, asked as CheckResultsLog asks it. Raises a
// FileError naming it.
void CheckAnswersLog(const std::string &path);

// A line the per-answer log could not take, or the lines waiting in its pending file that could
// not be moved. The message says what happened and where the line is; the results record is not
// concerned.
class AnswersLogError : public Error {
public:
    using Error::Error;
};

// Appends `line` to the per-answer log `logPath` with the record's guarantees (see
// AppendThroughPending), the head first into an empty log; lines the log could not take wait in
// `pendingPath`. Raises AnswersLogError.
void WriteAnswersLine(const std::string &logPath, const std::string &pendingPath,
                      const std::string &line, const LockWaitObserver &waiting = {},
                      std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait);

} // namespace tavelin
