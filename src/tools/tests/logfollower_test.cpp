#include "cp1251.h"
#include "languagescope.h"
#include "logfollower.h"
#include "notelist.h"
#include "resultrecord.h"
#include "resultslogreader.h"
#include "scriptedclock.h"
#include "tempdir.h"
#include "textappender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavelin::tools {
namespace {

using namespace std::chrono_literals;
using testsupport::ScriptedClock;
using testsupport::TempDir;

const std::string kDashes(46, '-');

std::string Cp(std::string_view utf8)
{
    return *Utf8ToCp1251(utf8);
}

struct LogRecord {
    std::string name = "Иванов Пётр";
    std::string classBand = "6-7";
    std::string count = "10";
    std::string score = "7";
    std::string date = "01.02.2024";
};

// A record as the log holds it, in Windows-1251 (`utf8`: as an editor saved it again), each
// line ended with `lineEnd`; `leaveOut` drops a line (1 to 8).
std::string Record(const LogRecord &r, std::size_t leaveOut = 0, std::string_view lineEnd = "\r\n",
                   bool utf8 = false)
{
    const std::string lines[] = {"Дата  : " + r.date,
                                 "Время : 09:15:00",
                                 "Ф.И.О.: " + r.name,
                                 "Класс : " + r.classBand,
                                 "ЮГП   : 5А",
                                 "Количество вопросов: " + r.count,
                                 "Результат          : " + r.score,
                                 kDashes};
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i + 1 != leaveOut)
            text += lines[i] + std::string(lineEnd);
    }
    return utf8 ? text : Cp(text);
}

std::string Named(const std::string &name, std::string_view lineEnd = "\r\n")
{
    return Record({.name = name}, 0, lineEnd);
}

// Appends bytes as a writer that takes no lock does.
void Append(const std::string &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// What the follower handed over, records as "name@line" (the name in UTF-8).
struct Followed {
    std::vector<std::string> records;
    std::vector<std::string> notes;
    bool restarted = false;
    std::optional<std::string> problem;
    int polls = 0;
};

void Take(Followed &into, LogPoll poll)
{
    ++into.polls;
    if (poll.restarted) {
        into.restarted = true;
        into.records.clear();
    }
    for (const FollowedRecord &found : poll.records)
        into.records.push_back(Cp1251ToUtf8(found.record.Name) + "@" + std::to_string(found.line));
    into.notes.insert(into.notes.end(), poll.notes.begin(), poll.notes.end());
    into.problem = poll.problem;
}

// Polls until the follower has read everything there is.
Followed PollAll(LogFollower &follower)
{
    Followed followed;
    for (;;) {
        LogPoll poll = follower.Poll();
        const bool more = poll.more;
        Take(followed, std::move(poll));
        if (!more || followed.polls > 100000)
            return followed;
    }
}

// What tavelin-results reads of the whole log.
Followed ReadWhole(const std::string &path)
{
    Followed whole;
    ResultsLogReader reader(path);
    NoteList notes;
    ResultRecord record;
    while (reader.Next(record, notes))
        whole.records.push_back(Cp1251ToUtf8(record.Name) + "@" + std::to_string(reader.line()));
    whole.notes = notes.shown;
    return whole;
}

ResultRecord Entry(const std::string &name, std::int32_t score = 5)
{
    ResultRecord entry;
    entry.Name = Cp(name);
    entry.ClassBand = "8-9";
    entry.ThirdField = "5";
    entry.QuestionCount = 10;
    entry.Score = score;
    return entry;
}

std::vector<std::string> Expected(std::initializer_list<std::string> names)
{
    std::vector<std::string> records;
    std::size_t line = 1;
    for (const std::string &name : names) {
        records.push_back(name + "@" + std::to_string(line));
        line += 8;
    }
    return records;
}

TEST(LogFollower, RecordsTheProgramAppendsAreHandedOverOnceEachWithTheirLines)
{
    TempDir dir;
    const std::string log = dir.Write("results.txt", "");
    const std::string pending = dir.File("pc/pending-results.log");
    ScriptedClock clock{1700000000};
    LogFollower follower(log);

    Followed followed = PollAll(follower);
    EXPECT_TRUE(followed.records.empty());
    for (const char *name : {"Анна", "Борис", "Вера"})
        WriteResultRecord(log, pending, Entry(name), clock);
    Take(followed, follower.Poll());
    EXPECT_EQ(followed.records, Expected({"Анна", "Борис", "Вера"}));

    Take(followed, follower.Poll());
    WriteResultRecord(log, pending, Entry("Глеб", 19), clock);
    LogPoll poll = follower.Poll();
    ASSERT_EQ(poll.records.size(), 1u);
    EXPECT_EQ(poll.records[0].line, 25u);
    EXPECT_EQ(poll.records[0].record.Name, Cp("Глеб"));
    EXPECT_EQ(poll.records[0].record.ClassBand, "8-9");
    EXPECT_EQ(poll.records[0].record.QuestionCount, 10);
    EXPECT_EQ(poll.records[0].record.Score, 19);
    EXPECT_FALSE(poll.restarted);
    EXPECT_FALSE(poll.more);
    EXPECT_TRUE(poll.notes.empty());
    EXPECT_FALSE(poll.problem);
}

// Another process writes through the program's own code while the follower polls.
TEST(LogFollower, FollowsAWriterInAnotherProcess)
{
    TempDir dir;
    const std::string log = dir.Write("results.txt", "");
    constexpr int kRecords = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedClock clock{1700000000};
        for (int i = 0; i < kRecords; ++i) {
            try {
                WriteResultRecord(log, dir.File("pc/pending.log"), Entry("w" + std::to_string(i)),
                                  clock);
            } catch (...) {
                ::_exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        }
        ::_exit(0);
    }
    LogFollower follower(log);
    Followed followed;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        Take(followed, follower.Poll());
        if (ended)
            break;
        ended = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(followed.records.size(), std::size_t{kRecords});
    for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(followed.records[i], "w" + std::to_string(i) + "@" + std::to_string(1 + 8 * i));
    EXPECT_TRUE(followed.notes.empty());
    EXPECT_GT(followed.polls, 2);
}

// A record is handed over once it is whole, wherever the writing stood at a poll, whatever the
// line ends, and its line numbers do not shift when a CR LF is cut between its two bytes.
TEST(LogFollower, ARecordCutAnywhereIsHandedOverWholeOnce)
{
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        const std::string log = Named("Анна", lineEnd) + Named("Борис", lineEnd);
        for (std::size_t cut = 0; cut <= log.size(); ++cut) {
            SCOPED_TRACE(std::to_string(lineEnd.size()) + " " + std::to_string(cut));
            TempDir dir;
            const std::string path = dir.Write("results.txt", log.substr(0, cut));
            LogFollower follower(path);
            Followed followed = PollAll(follower);
            Append(path, log.substr(cut));
            Take(followed, follower.Poll());
            // A log of lone CRs ends at a CR that may yet get its LF: its last record is whole.
            EXPECT_EQ(followed.records, Expected({"Анна", "Борис"}));
            EXPECT_TRUE(followed.notes.empty()) << followed.notes[0];
        }
    }
}

TEST(LogFollower, APartialRecordWaitsWithoutANote)
{
    TempDir dir;
    const std::string whole = Named("Анна");
    const std::string path = dir.Write("results.txt", whole.substr(0, 60));
    LogFollower follower(path);
    for (int i = 0; i < 3; ++i) {
        const LogPoll poll = follower.Poll();
        EXPECT_TRUE(poll.records.empty());
        EXPECT_TRUE(poll.notes.empty());
        EXPECT_FALSE(poll.more);
    }
    Append(path, whole.substr(60));
    EXPECT_EQ(PollAll(follower).records, Expected({"Анна"}));
}

// Logs appended a piece at a time give, in the end, what tavelin-results reads of the whole log:
// the same records on the same lines, the same notes.
TEST(LogFollower, NotesAndRecordsAreThoseOfTheResultsTool)
{
    const std::string a = Named("A");
    const std::string b = Named("B");
    const std::string last = Named("Z");
    std::string lfOnly = a + b;
    std::erase(lfOnly, '\r');
    struct Row {
        const char *name;
        std::string log;
    };
    const Row rows[] = {
        {"a wrong label", Cp("Дата  : 1\r\nВремя : 2\r\nФИО   : X\r\nКласс : 6-7\r\nЮГП   : 1\r\n"
                             "Количество вопросов: 1\r\nРезультат          : 1\r\n") +
                              kDashes + "\r\n" + b},
        {"the first line missing", Record({}, 1) + b},
        {"a line in the middle missing", a + Record({}, 6) + b},
        {"a score that is not a number", Record({.score = "abc"}) + b},
        {"the dashes missing before the next record", Record({}, 8) + b},
        {"stray and blank lines between records", a + "\r\n \r\nhello\r\nworld\r\n" + b},
        {"stray lines, then a damaged record, then stray lines",
         a + "x\r\ny\r\n" + Record({}, 4) + "z\r\n" + b},
        {"a record joined to a line without its line end", a.substr(0, a.size() - 2) + b},
        {"records joined in a row",
         a.substr(0, a.size() - 2) + b.substr(0, b.size() - 2) + Named("C")},
        {"text joined to the first record", Cp("Журнал") + a},
        {"line ends of LF only", lfOnly},
        {"a score no test reaches", Record({.score = "11"}) + b},
        {"a record written twice", a + b + a},
        {"UTF-8 lines among Windows-1251 ones", a + Record({.name = "Вера"}, 0, "\r\n", true) + b},
        {"a log saved in UTF-8 with a byte order mark",
         "\xEF\xBB\xBF" + Record({.name = "Вера"}, 0, "\r\n", true)},
        {"a byte order mark before Windows-1251", "\xEF\xBB\xBF" + a + b},
        {"records after an end-of-file mark", a + b + "\x1A" + Named("X")},
        {"an end-of-file mark inside a record", a + b.substr(0, 30) + "\x1A" + b},
    };
    std::mt19937 random(20261215);
    for (const Row &row : rows) {
        // A good record at the end settles everything before it.
        const std::string log =
            row.log.find('\x1A') == std::string::npos ? row.log + last : row.log;
        TempDir dir;
        const Followed whole = ReadWhole(dir.Write("whole.txt", log));
        for (int trial = 0; trial < 6; ++trial) {
            SCOPED_TRACE(std::string(row.name) + ", trial " + std::to_string(trial));
            const std::string path = dir.Write("results.txt", "");
            LogFollower follower(path);
            Followed followed;
            for (std::size_t at = 0; at < log.size();) {
                const std::size_t piece = trial == 0 ? log.size() : 1 + random() % 40;
                Append(path, log.substr(at, piece));
                at += piece;
                Take(followed, follower.Poll());
            }
            Take(followed, follower.Poll());
            EXPECT_FALSE(followed.restarted);
            EXPECT_EQ(followed.records, whole.records);
            // The note on UTF-8 lines comes first from the tool; from the follower each time it
            // has read to the end and the log's encodings are other than it last said (a log in
            // UTF-8 that the program's records then made mixed). Every other note in the same
            // order.
            const auto isEncodingNote = [](const std::string &note) {
                return note.find("UTF-8") != std::string::npos;
            };
            std::vector<std::string> wholeNotes = whole.notes;
            std::vector<std::string> followedNotes = followed.notes;
            const auto lastEncodingNote = [&isEncodingNote](const std::vector<std::string> &notes) {
                const auto found = std::find_if(notes.rbegin(), notes.rend(), isEncodingNote);
                return found == notes.rend() ? std::string() : *found;
            };
            EXPECT_EQ(lastEncodingNote(followedNotes), lastEncodingNote(wholeNotes));
            std::erase_if(wholeNotes, isEncodingNote);
            std::erase_if(followedNotes, isEncodingNote);
            EXPECT_EQ(followedNotes, wholeNotes);
        }
    }
}

// Logs put together at random from good, damaged and repeated records, stray and blank lines,
// lines that lost their line end and line ends of every kind, appended a random piece at a time
// (and read a small stretch at a time): the follower ends with what tavelin-results reads.
TEST(LogFollower, RandomLogsEndAsTheResultsToolReadsThem)
{
    std::mt19937 random(424242);
    const auto pick = [&random](std::size_t n) {
        return static_cast<std::size_t>(random() % n);
    };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string log;
        std::vector<std::string> written;
        const std::string_view lineEnd = pick(4) == 0 ? "\n" : "\r\n";
        for (std::size_t piece = 0, pieces = 1 + pick(12); piece < pieces; ++piece) {
            std::string part;
            switch (pick(9)) {
            case 0:
                part = Record({.name = "S" + std::to_string(piece)}, 1 + pick(8), lineEnd);
                break;
            case 1:
                part = Cp("строка") + std::string(lineEnd) + "\t" + std::string(lineEnd);
                break;
            case 2:
                part = std::string(lineEnd);
                break;
            case 3:
                if (!written.empty()) {
                    part = written[pick(written.size())];
                    break;
                }
                [[fallthrough]];
            case 4:
                part = Record({.score = "99"}, 0, lineEnd);
                break;
            case 5:
                part = Record({.name = "U" + std::to_string(piece)}, 0, lineEnd, true);
                break;
            default:
                part = Record({.name = "R" + std::to_string(piece)}, 0, lineEnd);
                written.push_back(part);
                break;
            }
            // Now and then a line end lost.
            if (pick(8) == 0 && part.size() > lineEnd.size())
                part.resize(part.size() - lineEnd.size());
            log += part;
        }
        log += Record({.name = "Z"}, 0, lineEnd);

        TempDir dir;
        const Followed whole = ReadWhole(dir.Write("whole.txt", log));
        const std::string path = dir.Write("results.txt", "");
        // Now and then a stretch ends before the log does, never inside a run of stray lines
        // longer than a stretch (those are noted in parts).
        LogFollower follower(path, 2048 + pick(2048));
        Followed followed;
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t piece = 1 + pick(300);
            Append(path, log.substr(at, piece));
            at += piece;
            Take(followed, follower.Poll());
        }
        for (bool more = true; more;) {
            LogPoll poll = follower.Poll();
            more = poll.more;
            Take(followed, std::move(poll));
        }
        EXPECT_FALSE(followed.restarted);
        EXPECT_EQ(followed.records, whole.records);
        std::vector<std::string> wholeNotes = whole.notes;
        std::vector<std::string> followedNotes = followed.notes;
        const auto isEncodingNote = [](const std::string &note) {
            return note.find("UTF-8") != std::string::npos;
        };
        std::erase_if(wholeNotes, isEncodingNote);
        std::erase_if(followedNotes, isEncodingNote);
        EXPECT_EQ(followedNotes, wholeNotes);
    }
}

// What may still become a record, stray lines or a damaged record, waits until what follows
// settles it, and is then noted once with all its lines.
TEST(LogFollower, StrayLinesAtTheEndAreNotedWholeOnceARecordFollows)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", Named("A") + "one\r\n");
    LogFollower follower(path);
    Followed followed = PollAll(follower);
    Append(path, "two\r\n");
    Take(followed, follower.Poll());
    EXPECT_TRUE(followed.notes.empty());
    Append(path, Named("B"));
    Take(followed, follower.Poll());
    EXPECT_EQ(followed.records, (std::vector<std::string>{"A@1", "B@11"}));
    EXPECT_EQ(followed.notes,
              (std::vector<std::string>{"lines 9 to 10: not part of a record, skipped"}));
}

TEST(LogFollower, AnEndMarkEndsTheTextUntilTheProgramCutsIt)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", Named("Анна") + "\x1A");
    LogFollower follower(path);
    Followed followed = PollAll(follower);
    EXPECT_EQ(followed.records, Expected({"Анна"}));

    // The program cuts a mark at the end of the log and appends after what was before it.
    ScriptedClock clock{1700000000};
    WriteResultRecord(path, dir.File("pc/pending.log"), Entry("Борис"), clock);
    Take(followed, follower.Poll());
    EXPECT_EQ(followed.records, Expected({"Анна", "Борис"}));
    EXPECT_TRUE(followed.notes.empty());
    EXPECT_FALSE(followed.restarted);
}

TEST(LogFollower, TextAfterAnEndMarkIsNotedOnceAndNotRead)
{
    TempDir dir;
    // A mark further back than the program looks for one: records go after it.
    const std::string path =
        dir.Write("results.txt", Named("Анна") + "\x1A" + std::string(200, ' ') + "\r\n");
    LogFollower follower(path);
    Followed followed = PollAll(follower);
    EXPECT_TRUE(followed.notes.empty());
    Append(path, Named("Борис"));
    Take(followed, follower.Poll());
    Append(path, Named("Вера"));
    Take(followed, follower.Poll());
    EXPECT_EQ(followed.records, Expected({"Анна"}));
    EXPECT_EQ(followed.notes, (std::vector<std::string>{
                                  "line 9: the text ends at an end-of-file mark (byte 26); what "
                                  "follows it was not read"}));
}

std::string Renamed(const TempDir &dir, const std::string &path, std::string_view bytes)
{
    const std::string other = dir.Write("new.txt", bytes);
    std::filesystem::rename(other, path);
    return path;
}

// A log that is replaced, shortened or changed before its end is read again from its start, and
// a note says why.
TEST(LogFollower, AChangedLogIsReadAgainFromTheStart)
{
    const std::string a = Named("Анна");
    const std::string b = Named("Борис");
    struct Row {
        const char *name;
        void (*change)(const TempDir &, const std::string &);
        std::vector<std::string> records;
        std::string why;
    };
    const Row rows[] = {
        {"another file at its name",
         [](const TempDir &dir, const std::string &path) {
             Renamed(dir, path, Named("Анна") + Named("Борис") + Named("Вера"));
         },
         Expected({"Анна", "Борис", "Вера"}),
         "Another file has taken the place of the results log"},
        {"emptied, then a record",
         [](const TempDir &, const std::string &path) {
             std::filesystem::resize_file(path, 0);
             Append(path, Named("Вера"));
         },
         Expected({"Вера"}), "is shorter than what was read of it"},
        {"emptied, then more than before",
         [](const TempDir &, const std::string &path) {
             std::filesystem::resize_file(path, 0);
             Append(path, Named("Вера") + Named("Глеб") + Named("Дина"));
         },
         Expected({"Вера", "Глеб", "Дина"}), "was changed before its end"},
        {"a record taken out by an editor, in place",
         [](const TempDir &dir, const std::string &path) {
             dir.Write(std::filesystem::path(path).filename().string(),
                       Named("Борис") + Named("Вера"));
         },
         Expected({"Борис", "Вера"}), "was changed before its end"},
        {"saved again in UTF-8, in place",
         [](const TempDir &dir, const std::string &path) {
             dir.Write(std::filesystem::path(path).filename().string(),
                       Record({.name = "Анна"}, 0, "\r\n", true) +
                           Record({.name = "Борис"}, 0, "\r\n", true));
         },
         Expected({"Анна", "Борис"}), "was changed before its end"},
        {"saved again in UTF-8 as a new file",
         [](const TempDir &dir, const std::string &path) {
             Renamed(dir, path,
                     Record({.name = "Анна"}, 0, "\r\n", true) +
                         Record({.name = "Борис"}, 0, "\r\n", true));
         },
         Expected({"Анна", "Борис"}), "Another file has taken the place of the results log"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.Write("results.txt", a + b);
        LogFollower follower(path);
        ASSERT_EQ(PollAll(follower).records, Expected({"Анна", "Борис"}));
        // Past the file system's clock step, so that a change of the same size shows.
        std::this_thread::sleep_for(20ms);
        row.change(dir, path);
        const Followed followed = PollAll(follower);
        EXPECT_TRUE(followed.restarted);
        EXPECT_EQ(followed.records, row.records);
        ASSERT_FALSE(followed.notes.empty());
        EXPECT_NE(followed.notes[0].find(row.why), std::string::npos) << followed.notes[0];
        EXPECT_NE(followed.notes[0].find(path), std::string::npos) << followed.notes[0];
        // Nothing more once it has been read again.
        EXPECT_TRUE(PollAll(follower).records.empty());
    }
}

TEST(LogFollower, ALogSavedInUtf8SaysSoOnceReadAgain)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", Named("Анна"));
    LogFollower follower(path);
    PollAll(follower);
    Renamed(dir, path, Record({.name = "Анна"}, 0, "\r\n", true));
    Followed followed = PollAll(follower);
    EXPECT_EQ(followed.records, Expected({"Анна"}));
    ASSERT_EQ(followed.notes.size(), 2u);
    EXPECT_EQ(followed.notes[1], EncodingNote(JudgeLogEncodings(dir.Read("results.txt"))));
    EXPECT_NE(followed.notes[1].find("the log is saved in UTF-8"), std::string::npos);

    // The program appends Windows-1251 to it: the log is mixed now.
    Append(path, Named("Борис"));
    followed = PollAll(follower);
    EXPECT_EQ(followed.records, (std::vector<std::string>{"Борис@9"}));
    ASSERT_EQ(followed.notes.size(), 1u);
    EXPECT_TRUE(followed.notes[0].starts_with("lines 1 to 8 are saved in UTF-8"))
        << followed.notes[0];
}

// A log that began with a byte order mark before Windows-1251 text was read as tavelin-results
// reads it: the mark as text. A line in UTF-8 later on changes how the whole log reads.
TEST(LogFollower, Utf8LinesAfterAByteOrderMarkReadAsTextReadTheLogAgain)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", "\xEF\xBB\xBF" + Named("Анна"));
    LogFollower follower(path);
    Followed followed = PollAll(follower);
    EXPECT_EQ(followed.records, Expected({"Анна"}));
    Append(path, Record({.name = "Борис"}, 0, "\r\n", true) + Named("Вера"));
    followed = PollAll(follower);
    EXPECT_TRUE(followed.restarted);
    EXPECT_EQ(followed.records, Expected({"Анна", "Борис", "Вера"}));
    const Followed whole = ReadWhole(path);
    EXPECT_EQ(followed.records, whole.records);
    ASSERT_FALSE(followed.notes.empty());
    EXPECT_NE(followed.notes[0].find("Lines saved in UTF-8 were found"), std::string::npos);
}

TEST(LogFollower, AMissingLogIsLookedForAgainAndNeverMade)
{
    TempDir dir;
    const std::string path = dir.File("results.txt");
    LogFollower follower(path);
    for (int i = 0; i < 2; ++i) {
        const LogPoll poll = follower.Poll();
        ASSERT_TRUE(poll.problem);
        EXPECT_EQ(*poll.problem, "The results log " + path +
                                     " is not there; it is looked for again at the next check.");
        EXPECT_TRUE(poll.records.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    dir.Write("results.txt", Named("Анна"));
    Followed followed = PollAll(follower);
    EXPECT_FALSE(followed.problem);
    EXPECT_FALSE(followed.restarted);
    EXPECT_EQ(followed.records, Expected({"Анна"}));

    // Gone, and back as another file (which may have the same inode number).
    std::filesystem::remove(path);
    EXPECT_TRUE(follower.Poll().problem);
    dir.Write("results.txt", Named("Вера") + Named("Борис"));
    followed = PollAll(follower);
    EXPECT_FALSE(followed.problem);
    EXPECT_TRUE(followed.restarted);
    EXPECT_EQ(followed.records, Expected({"Вера", "Борис"}));
}

TEST(LogFollower, ALogThatCannotBeReadIsAProblemUntilItCan)
{
    TempDir dir;
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    LogFollower atFolder(folder);
    const LogPoll poll = atFolder.Poll();
    ASSERT_TRUE(poll.problem);
    EXPECT_EQ(*poll.problem, "The results log " + folder + " cannot be read: it is a folder");

    // A name that leads nowhere a file can be (a loop of links), then a log.
    const std::string path = dir.File("results.txt");
    std::filesystem::create_symlink("results.txt", path);
    LogFollower follower(path);
    for (int i = 0; i < 2; ++i) {
        const LogPoll refused = follower.Poll();
        ASSERT_TRUE(refused.problem);
        EXPECT_EQ(*refused.problem,
                  "The results log " + path + " cannot be read: " + std::strerror(ELOOP));
    }
    std::filesystem::remove(path);
    dir.Write("results.txt", Named("Анна"));
    const Followed followed = PollAll(follower);
    EXPECT_FALSE(followed.problem);
    EXPECT_EQ(followed.records, Expected({"Анна"}));
}

TEST(LogFollower, TheLogIsOnlyRead)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", Named("Анна") + "\x1A");
    ::chmod(path.c_str(), 0444);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::this_thread::sleep_for(20ms);
    LogFollower follower(path);
    EXPECT_EQ(PollAll(follower).records, Expected({"Анна"}));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(dir.Read("results.txt"), Named("Анна") + "\x1A");
}

// A writer that holds the log's lock keeps the follower out: what it writes under the lock is
// never seen in part.
TEST(LogFollower, ReadsOnlyWhileNoWriterHoldsTheLock)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", Named("Анна"));
    LogFollower follower(path);
    PollAll(follower);
    const std::string record = Named("Борис");
    {
        TextAppender appender(path);
        TextAppender::Locked locked = appender.Lock();
        locked.Write(record.substr(0, 100));
        const auto began = std::chrono::steady_clock::now();
        const LogPoll poll = follower.Poll();
        EXPECT_GE(std::chrono::steady_clock::now() - began, LogFollower::kLockWait);
        EXPECT_TRUE(poll.more);
        EXPECT_TRUE(poll.records.empty());
        EXPECT_FALSE(poll.problem);
        locked.Write(record.substr(100));
    }
    const Followed followed = PollAll(follower);
    EXPECT_EQ(followed.records, (std::vector<std::string>{"Борис@9"}));
}

// The follower holds the lock for single reads only: writers that wait for it no longer than
// a moment get it every time while followers read a large log from its start again and again.
TEST(LogFollower, WritersWithAShortLockWaitAreNeverRefused)
{
    TempDir dir;
    std::string big;
    std::size_t bigRecords = 0;
    for (; big.size() < (12u << 20); ++bigRecords)
        big += Record({.name = "Ученик " + std::to_string(bigRecords)});
    const std::string path = dir.Write("results.txt", big);
    constexpr int kRecords = 60;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedClock clock{1700000000};
        for (int i = 0; i < kRecords; ++i) {
            try {
                WriteResultRecord(path, dir.File("pc/pending.log"), Entry("w" + std::to_string(i)),
                                  clock, {}, 300ms);
            } catch (...) {
                ::_exit(1);
            }
            std::this_thread::sleep_for(5ms);
        }
        ::_exit(0);
    }
    int status = 0;
    int reads = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(child, &status, WNOHANG) != child) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        LogFollower follower(path, 1u << 20);
        PollAll(follower);
        ++reads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer was refused the lock";
    EXPECT_GE(reads, 1);
    LogFollower follower(path);
    EXPECT_EQ(PollAll(follower).records.size(), bigRecords + kRecords);
}

// A large log is read a stretch at a time, each record once; stray lines longer than a stretch
// do not hold the reading up.
TEST(LogFollower, ALargeLogIsReadAStretchAtATime)
{
    TempDir dir;
    std::string log;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("N" + std::to_string(i));
        log += Named(names.back());
        if (i == 150) {
            for (int j = 0; j < 200; ++j)
                log += "stray line " + std::to_string(j) + "\r\n";
        }
    }
    const std::string path = dir.Write("results.txt", log);
    LogFollower follower(path, 1000);
    const Followed followed = PollAll(follower);
    EXPECT_GT(followed.polls, 50);
    ASSERT_EQ(followed.records.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(followed.records[i].starts_with(names[i] + "@")) << followed.records[i];
    EXPECT_EQ(followed.records.back(), "N299@" + std::to_string(299 * 8 + 201));
    // The stray lines are noted in parts, together all of them.
    std::size_t noted = 0;
    for (const std::string &note : followed.notes) {
        std::size_t first = 0;
        std::size_t last = 0;
        ASSERT_EQ(std::sscanf(note.c_str(), "lines %zu to %zu", &first, &last), 2) << note;
        noted += last - first + 1;
    }
    EXPECT_EQ(noted, 200u);
    EXPECT_FALSE(follower.Poll().more);
}

// The bytes this process has read so far, as the kernel counts them.
std::uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

// A poll of a log that did not change reads nothing: it asks the file's status and stops.
TEST(LogFollower, APollOfAnUnchangedLogReadsNothing)
{
    if (!std::ifstream("/proc/self/io"))
        GTEST_SKIP() << "the kernel does not count this process's reads";
    TempDir dir;
    std::string big;
    while (big.size() < (2u << 20))
        big += Named("Ученик");
    const std::string path = dir.Write("results.txt", big + Named("Анна").substr(0, 50));
    LogFollower follower(path);
    PollAll(follower);
    const std::uint64_t before = BytesReadSoFar();
    ASSERT_GT(before, big.size());
    for (int i = 0; i < 200; ++i) {
        const LogPoll poll = follower.Poll();
        ASSERT_TRUE(poll.records.empty() && poll.notes.empty() && !poll.more && !poll.problem);
    }
    // What was read meanwhile is the kernel's count itself, a line or two.
    const std::uint64_t idle = BytesReadSoFar();
    EXPECT_LT(idle - before, 512u);
    // A byte more, and the next poll reads: the settled kilobyte it checks, the record begun,
    // and no more than that.
    Append(path, Named("Анна").substr(50, 1));
    follower.Poll();
    const std::uint64_t read = BytesReadSoFar() - idle;
    EXPECT_GT(read, 1024u + 51u);
    EXPECT_LT(read, 4096u);
}

TEST(LogFollower, ProblemsAndNotesInRussian)
{
    TempDir dir;
    const std::string path = dir.File("results.txt");
    LogFollower follower(path);
    {
        i18n::LanguageScope russian("ru");
        const LogPoll poll = follower.Poll();
        ASSERT_TRUE(poll.problem);
        EXPECT_EQ(*poll.problem,
                  "Журнала результатов " + path +
                      " нет; он будет найден при следующей проверке, если появится.");
    }
    dir.Write("results.txt", Named("Анна"));
    PollAll(follower);
    std::filesystem::resize_file(path, 0);
    Append(path, Named("Ян"));
    {
        i18n::LanguageScope russian("ru");
        const LogPoll poll = follower.Poll();
        ASSERT_EQ(poll.notes.size(), 1u);
        EXPECT_EQ(poll.notes[0], "Журнал результатов " + path +
                                     " короче прочитанной части; он читается заново с начала.");
    }
}

} // namespace
} // namespace tavelin::tools
