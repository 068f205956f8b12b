/*
 * Writes, reads back and stores the per-answer log, a semicolon-separated UTF-8 text with one line
 * per test. AnswersLogLine and ParseAnswersLogLine are mirror images: fields pass through AddField
 * on the way out and FieldReader on the way in, so a change to the order or form of a field has to
 * be made in both, and in the head. WriteAnswersLine takes a finished line and leaves locking and
 * the pending file to AppendThroughPending, turning its outcome into a message for the user. The
 * reader accepts one format version only.
 */
#include "answerslog.h"

#include "cp1251.h"
#include "openfile.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace tavelin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadName = "tavelin-answers";
constexpr char kSeparator = ';';

// A bare file name has an empty parent path, so the result is then just `name`, relative to the
// working folder.
std::string FileBeside(const std::string &path, const char *name)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return (folder / name).string();
}

void AddField(std::string &line, std::string_view utf8)
{
    // The separator depends on the line already holding something, so the first field must not be
    // empty. AnswersLogLine starts with the version for this reason; an empty field after it still
    // gets its separator and keeps its column.
    if (!line.empty())
        line += kSeparator;
    // Blanks at the ends are quoted so that they stay visible as part of the text. The name
    // `A;"B"` becomes `"A;""B"""`.
    const bool quote = utf8.find_first_of(";\"\r\n") != std::string_view::npos ||
                       (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
    if (!quote) {
        line += utf8;
        return;
    }
    line += '"';
    for (const char c : utf8) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// Splits a line at its separators, quoted fields unquoted.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : m_line(line) {}
    // True only once a field has run to the end of the line. After "a;" the first field leaves
    // this false, since one more, empty field follows the separator.
    bool AtEnd() const { return m_done; }
    // The next field; false when the line has no more, or a quote is not closed.
    bool Next(std::string &field)
    {
        if (m_done)
            return false;
        field.clear();
        if (m_pos < m_line.size() && m_line[m_pos] == '"') {
            ++m_pos;
            for (;;) {
                const std::size_t quote = m_line.find('"', m_pos);
                if (quote == std::string_view::npos)
                    return false;
                field.append(m_line.substr(m_pos, quote - m_pos));
                m_pos = quote + 1;
                // A quote directly after a quote stands for one quote in the text, and the search
                // goes on behind it; a single one closes the field.
                if (m_pos < m_line.size() && m_line[m_pos] == '"') {
                    field += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos == m_line.size()) {
                m_done = true;
                return true;
            }
            // After a closing quote only a separator or the end of the line may follow, so `"a"b`
            // is refused.
            if (m_line[m_pos] != kSeparator)
                return false;
            ++m_pos;
            return true;
        }
        const std::size_t end = m_line.find(kSeparator, m_pos);
        if (end == std::string_view::npos) {
            field.assign(m_line.substr(m_pos));
            m_done = true;
            return true;
        }
        field.assign(m_line.substr(m_pos, end - m_pos));
        m_pos = end + 1;
        return true;
    }
    // The next field without quotes, as a view; false when quoted or absent.
    bool NextPlain(std::string_view &field)
    {
        // Used for the version, the numbers and the questions, which the writer has no reason to
        // quote. The view points into the line, so it lasts no longer than the line's own text.
        if (m_done || (m_pos < m_line.size() && m_line[m_pos] == '"'))
            return false;
        const std::size_t end = m_line.find(kSeparator, m_pos);
        if (end == std::string_view::npos) {
            field = m_line.substr(m_pos);
            m_done = true;
            return true;
        }
        field = m_line.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
    bool m_done = false;
};

template<class T> bool ParseNumber(std::string_view text, T &value)
{
    if (text.empty())
        return false;
    // The whole text must be consumed and the value must fit T: "12x", " 12", "+12" and numbers
    // out of range all fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "2.15 t2 a7 - 13s"
bool ParseAsked(std::string_view text, AskedQuestion &asked)
{
    // In the example above the dot is at 1 and the four blanks are at 4, 7, 10 and 12, which gives
    // section 2, place 15, tier 2, answer 7, a wrong answer and 13 seconds.
    const std::size_t dot = text.find('.');
    const std::size_t b1 = text.find(' ');
    if (dot == std::string_view::npos || b1 == std::string_view::npos || dot > b1)
        return false;
    if (!ParseNumber(text.substr(0, dot), asked.Section) ||
        !ParseNumber(text.substr(dot + 1, b1 - dot - 1), asked.Place))
        return false;
    const std::size_t b2 = text.find(' ', b1 + 1);
    // A blank that was not found is passed on as npos, so one test of b4 covers all three
    // searches.
    const std::size_t b3 = b2 == std::string_view::npos ? b2 : text.find(' ', b2 + 1);
    const std::size_t b4 = b3 == std::string_view::npos ? b3 : text.find(' ', b3 + 1);
    // The mark is exactly one character when b4 - b3 is 2. The final 's' also proves that b4 is
    // not the last character, so the length text.size() - b4 - 2 below cannot wrap around.
    if (b4 == std::string_view::npos || text[b1 + 1] != 't' || text[b2 + 1] != 'a' ||
        b4 - b3 != 2 || text.back() != 's')
        return false;
    if (!ParseNumber(text.substr(b1 + 2, b2 - b1 - 2), asked.Tier) ||
        !ParseNumber(text.substr(b2 + 2, b3 - b2 - 2), asked.Answer) ||
        !ParseNumber(text.substr(b4 + 1, text.size() - b4 - 2), asked.Seconds))
        return false;
    const char mark = text[b3 + 1];
    if (mark != '+' && mark != '-')
        return false;
    asked.Right = mark == '+';
    return asked.Section >= 1 && asked.Section <= 6 && asked.Place >= 1 && asked.Tier >= 1 &&
           asked.Tier <= 3 && asked.Answer >= 1 && asked.Seconds >= 0;
}

} // namespace

std::string AnswersLogBeside(const std::string &resultsLogPath)
{
    return FileBeside(resultsLogPath, kAnswersLogFile);
}

std::string PendingAnswersBeside(const std::string &pendingResultsPath)
{
    // Without this test an empty path would yield a bare file name, and the pending answers would
    // land in the working folder.
    if (pendingResultsPath.empty())
        return {};
    return FileBeside(pendingResultsPath, kPendingAnswersFile);
}

bool AnswersLogSwitchedOn(const std::string &path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link without a target counts as present.
    const auto status = std::filesystem::symlink_status(path, error);
    // A folder on the way that cannot be searched is not "no file": the check reports it.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
        return true;
    return std::filesystem::exists(status);
}

const std::string &AnswersLogHead()
{
    static const std::string head =
        "\xEF\xBB\xBF" + std::string(kHeadName) + " " + std::to_string(kAnswersLogVersion) +
        ";Дата;Время;Ф.И.О.;Класс;ЮГП;Количество вопросов;Результат;Банк;Отвечено;"
        "Вопросы по порядку: раздел.номер, ярус, ответ, +/-, секунды" +
        std::string(kLineEnd);
    return head;
}

std::string AnswersLogLine(const ResultRecord &stamped, std::string_view fingerprint,
                           const std::vector<AskedQuestion> &asked)
{
    std::string line = std::to_string(kAnswersLogVersion);
    // These five texts are converted before they are quoted; the numbers and question fields that
    // follow are built from plain ASCII.
    for (const std::string *text :
         {&stamped.Date, &stamped.Time, &stamped.Name, &stamped.ClassBand, &stamped.ThirdField})
        AddField(line, Cp1251ToUtf8(*text));
    AddField(line, std::to_string(stamped.QuestionCount));
    AddField(line, std::to_string(stamped.Score));
    AddField(line, fingerprint);
    AddField(line, std::to_string(asked.size()));
    for (const AskedQuestion &q : asked) {
        AddField(line, std::to_string(q.Section) + "." + std::to_string(q.Place) + " t" +
                           std::to_string(q.Tier) + " a" + std::to_string(q.Answer) +
                           (q.Right ? " + " : " - ") + std::to_string(q.Seconds) + "s");
    }
    line += kLineEnd;
    return line;
}

bool ParseAnswersLogLine(std::string_view line, AnswersLogEntry &entry, std::string &why)
{
    // The byte order mark can only precede the first line of a file, and the '\r' is left over
    // when lines were split at '\n'.
    if (line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    FieldReader fields(line);
    std::string_view version;
    // The version is tested before anything else is read, since another version may order its
    // fields differently. A head line has "tavelin-answers 1" here and gets its own reason, so a
    // caller can tell it from damage.
    if (!fields.NextPlain(version) || version != std::to_string(kAnswersLogVersion)) {
        why = version.starts_with(kHeadName)
                  ? "a head line"
                  : "not a line of format version " + std::to_string(kAnswersLogVersion);
        return false;
    }
    // Same order as in AnswersLogLine. The entry is filled as reading goes on, so after a false
    // return it may hold part of a line.
    std::string *texts[] = {&entry.Record.Date, &entry.Record.Time, &entry.Record.Name,
                            &entry.Record.ClassBand, &entry.Record.ThirdField};
    for (std::string *text : texts) {
        if (!fields.Next(*text)) {
            why = "a field is missing or its quote is not closed";
            return false;
        }
    }
    std::string_view field;
    std::int32_t answered = 0;
    if (!fields.NextPlain(field) || !ParseNumber(field, entry.Record.QuestionCount) ||
        !fields.NextPlain(field) || !ParseNumber(field, entry.Record.Score) ||
        !fields.NextPlain(field) || field.empty()) {
        why = "the question count, the score or the bank's fingerprint is missing";
        return false;
    }
    entry.Fingerprint.assign(field);
    if (!fields.NextPlain(field) || !ParseNumber(field, answered) || answered < 0) {
        why = "the number of questions answered is missing";
        return false;
    }
    // The count is believed only as far as the line holds questions: a damaged count must not
    // size anything.
    entry.Asked.clear();
    // A count of 1000 on a line with two questions stops at question 3, with two entries stored.
    for (std::int32_t i = 0; i < answered; ++i) {
        AskedQuestion asked;
        if (!fields.NextPlain(field) || !ParseAsked(field, asked)) {
            why = "question " + std::to_string(i + 1) +
                  " is not \"section.place tTIER aANSWER +|- SECONDSs\"";
            return false;
        }
        entry.Asked.push_back(asked);
    }
    // A count that is too low is refused as well: with 1 given and two questions present, a field
    // is still left here.
    if (!fields.AtEnd()) {
        why = "more questions than it says were answered";
        return false;
    }
    return true;
}

void CheckAnswersLog(const std::string &path)
{
    OpenRegularFile(path, OpenFor::Appending);
}

void WriteAnswersLine(const std::string &logPath, const std::string &pendingPath,
                      const std::string &line, const LockWaitObserver &waiting,
                      std::chrono::milliseconds lockWait)
{
    // The head goes along so that it can be put into a log that is still empty.
    const SharedAppendOutcome outcome = AppendThroughPending(
        logPath, pendingPath, line, {kLineEnd, AnswersLogHead()}, waiting, lockWait);
    // In this case the new line did reach the log; only older waiting lines stayed behind, and the
    // message must not suggest that this test's answers are missing.
    if (outcome.pendingProblem) {
        throw AnswersLogError(
            "Ответы теста записаны в файл ответов " + InOutError::AbsolutePath(logPath) +
            ".\nНо отложенные ответы из файла " + InOutError::AbsolutePath(pendingPath) +
            " в него не перенесены: " + *outcome.pendingProblem +
            ".\nОни остаются в этом файле до следующего раза.");
    }
    if (!outcome.logError)
        return;
    std::string message = std::string(outcome.logError->what()) +
                          "\nФайл ответов не принял ответы этого теста (результат записан "
                          "отдельно).";
    // Both places failed, so the message gives both reasons; otherwise the last throw names the
    // file where the answers now wait.
    if (outcome.keepError) {
        throw AnswersLogError(message + "\nОтветы не удалось сохранить и в файле " +
                              InOutError::AbsolutePath(pendingPath) + ": " + outcome.keepReason);
    }
    throw AnswersLogError(message + "\nОтветы сохранены в файле " +
                          InOutError::AbsolutePath(pendingPath));
}

} // namespace tavelin
