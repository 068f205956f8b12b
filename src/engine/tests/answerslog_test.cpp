/*
 * Checks the log that keeps one line per finished test with each question asked, from building and
 * parsing a line to appending it under failure. The format tests build a line from a fixed record
 * and read it back; the engine tests run a test on a scripted clock and compare what it recorded.
 * The writing tests share a fixture with a log and a pending file in a temporary folder: a line
 * the log cannot take waits in the pending file and goes into the log ahead of the next line that
 * succeeds. The last two fork real processes, so that concurrent writers and a kill act on real
 * files.
 */
#include "answerslog.h"
#include "bankfixture.h"
#include "cp1251.h"
#include "scriptedclock.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// The name alone varies, so a test can spell out the rest of the expected line by hand. Text
// fields are in Windows-1251, as the name passed in must be.
ResultRecord Stamped(const std::string &cp1251Name)
{
    ResultRecord record;
    record.Date = "15.12.2026";
    record.Time = "10:05:00";
    record.Name = cp1251Name;
    record.ClassBand = "8-9";
    record.ThirdField = "7\xC0"; // "7А"
    record.QuestionCount = 3;
    record.Score = 3;
    return record;
}

// Section, place, tier, answer, right, seconds: the first entry is written as "1.4 t1 a2 + 12s".
// The record's score of 3 is independent of these, where two are right.
const std::vector<AskedQuestion> kAsked = {
    {1, 4, 1, 2, true, 12},
    {3, 10, 2, 7, false, 40},
    {1, 1, 1, 5, true, 0},
};

TEST(AnswersLog, LineByteForByte)
{
    // Windows-1251 fields come out in UTF-8; a ";" or a quote in a field is quoted.
    const struct {
        std::string name;
        std::string field;
    } cases[] = {
        {"\xC8\xE2\xE0\xED\xEE\xE2", "Иванов"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" blank", "\" blank\""},
    };
    // Each name goes both ways: the written line is compared byte for byte, then parsed back to
    // the unquoted name.
    for (const auto &c : cases) {
        EXPECT_EQ(AnswersLogLine(Stamped(c.name), "0123456789abcdef", kAsked),
                  "1;15.12.2026;10:05:00;" + c.field +
                      ";8-9;7А;3;3;0123456789abcdef;3;1.4 t1 a2 + 12s;3.10 t2 a7 - 40s;"
                      "1.1 t1 a5 + 0s\r\n")
            << c.field;
        AnswersLogEntry entry;
        std::string why;
        const std::string line = AnswersLogLine(Stamped(c.name), "0123456789abcdef", kAsked);
        // The parser takes a line without its ending, so the two bytes of CR LF are cut off first.
        ASSERT_TRUE(ParseAnswersLogLine(line.substr(0, line.size() - 2), entry, why)) << why;
        // A parsed entry holds UTF-8, while the record the line was made from holds Windows-1251.
        EXPECT_EQ(entry.Record.Name, Cp1251ToUtf8(c.name));
        EXPECT_EQ(entry.Record.ThirdField, "7А");
        EXPECT_EQ(entry.Fingerprint, "0123456789abcdef");
        ASSERT_EQ(entry.Asked.size(), 3u);
        EXPECT_EQ(entry.Asked[1].Section, 3);
        EXPECT_EQ(entry.Asked[1].Place, 10);
        EXPECT_EQ(entry.Asked[1].Tier, 2);
        EXPECT_EQ(entry.Asked[1].Answer, 7);
        EXPECT_FALSE(entry.Asked[1].Right);
        EXPECT_EQ(entry.Asked[1].Seconds, 40);
    }
    // A test closed before its first answer still has its line.
    EXPECT_EQ(AnswersLogLine(Stamped("x"), "ff", {}),
              "1;15.12.2026;10:05:00;x;8-9;7А;3;3;ff;0\r\n");
}

TEST(AnswersLog, LinesThatAreNotOfTheFormat)
{
    // One question: section 2, place 5, tier 2, answer 3, right, in 4 seconds. Several cases below
    // differ from this line in one spot, such as section 7 for 2 or "*" for "+", so the reason
    // given belongs to that spot.
    const std::string good = "1;d;t;n;8-9;7;3;3;ff;1;2.5 t2 a3 + 4s";
    const struct {
        std::string line;
        std::string why;
    } cases[] = {
        {AnswersLogHead().substr(0, AnswersLogHead().size() - 2), "a head line"},
        {"2;d;t;n;8-9;7;3;3;ff;0", "not a line of format version 1"},
        {"1;d;t;\"n;8-9;7;3;3;ff;0", "a field is missing or its quote is not closed"},
        {"1;d;t;n;8-9;7;x;3;ff;0",
         "the question count, the score or the bank's fingerprint is missing"},
        {"1;d;t;n;8-9;7;3;3;ff;2;2.5 t2 a3 + 4s",
         "question 2 is not \"section.place tTIER aANSWER +|- SECONDSs\""},
        {good + ";1.1 t1 a1 + 1s", "more questions than it says were answered"},
        // A count far beyond the line sizes nothing (the fuzzer's line, shortened).
        {"1;d;t;n;8-9;7;3;3;ff;323456789;1.1 t1 a5 + 0s",
         "question 2 is not \"section.place tTIER aANSWER +|- SECONDSs\""},
        {"1;d;t;n;8-9;7;3;3;ff;1;7.5 t2 a3 + 4s",
         "question 1 is not \"section.place tTIER aANSWER +|- SECONDSs\""},
        {"1;d;t;n;8-9;7;3;3;ff;1;2.5 t2 a3 * 4s",
         "question 1 is not \"section.place tTIER aANSWER +|- SECONDSs\""},
    };
    AnswersLogEntry entry;
    std::string why;
    EXPECT_TRUE(ParseAnswersLogLine(good, entry, why)) << why;
    for (const auto &c : cases) {
        // Cleared so that a reason left by the case before cannot pass for this one's.
        why.clear();
        EXPECT_FALSE(ParseAnswersLogLine(c.line, entry, why)) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
}

TEST(AnswersLog, SwitchedOnByAFileBesideTheResultsLog)
{
    TempDir dir;
    // The log's path takes the folder of the results log and a fixed name; "results.txt" leaves no
    // trace in it.
    const std::string log = AnswersLogBeside(dir.File("results.txt"));
    EXPECT_EQ(log, dir.File("tavelin-answers.csv"));
    EXPECT_EQ(PendingAnswersBeside(dir.File("data/tavelin/pending-results.log")),
              dir.File("data/tavelin/pending-answers.log"));
    // An empty path stays empty rather than becoming a bare file name in the current folder.
    EXPECT_EQ(PendingAnswersBeside(""), "");
    EXPECT_FALSE(AnswersLogSwitchedOn(log));
    ::symlink("nowhere", log.c_str()); // a broken link is reported, not ignored
    EXPECT_TRUE(AnswersLogSwitchedOn(log));
    EXPECT_THROW(CheckAnswersLog(log), InOutError);
    // Removes the link itself, so that the next write makes a regular file in its place.
    std::filesystem::remove(log);
    dir.Write("tavelin-answers.csv", "");
    // An empty file is enough to switch the log on.
    EXPECT_TRUE(AnswersLogSwitchedOn(log));
    EXPECT_NO_THROW(CheckAnswersLog(log));
}

TEST(AnswersLog, TheEngineKeepsWhatWasAskedAndItsTimes)
{
    TempDir dir;
    // Six sections of three questions, so a question's number from 0 gives its section and place
    // by division: number 7 is section 7 / 3 + 1 = 3, place 7 % 3 + 1 = 2.
    const std::string questions =
        dir.Write("q.txt", testsupport::BankFixture::Numbered({3, 3, 3, 3, 3, 3}).QuestionFile());
    const std::string answers = dir.Write(
        "a.txt", testsupport::BankFixture::AnswerListFile({"A", "B", "C", "D", "E", "F", "G"}));
    testsupport::ScriptedRandom random;
    TTest test(questions, answers, random);
    // Two readings per question, one when it is asked and one when it is answered: 112 - 100 = 12,
    // 150 - 112 = 38 and 161 - 160 = 1 seconds.
    testsupport::ScriptedClock clock{100, 112, 112, 150, 160, 161};
    test.SetAnswerClock(&clock);
    test.BeginTest(2, 3); // 8-9: tier 1 from section 1, tier 2 from sections 2 to 5
    std::vector<AskedQuestion> expected;
    for (const bool right : {true, false, true}) {
        test.NextQuestion();
        const int tier = test.tier();
        const int pool = TTest::PoolForTier(2, tier);
        // The count of questions asked in the tier already includes the current one, so its place
        // in the draw order is one less. That position is then turned into the question's number
        // in the whole bank.
        const int position = test.drawOrder(tier)[test.tierAsked(tier) - 1];
        const int ordinal = test.poolQuestion(pool, position);
        const int key = test.questionAnswer(ordinal);
        // A wrong answer is the next of the seven, going round: key 3 gives 4 and key 7 gives 1,
        // so it stays in range and differs from the key.
        const int chosen = right ? key : key % 7 + 1;
        test.CheckAnswer(chosen);
        expected.push_back({ordinal / 3 + 1, ordinal % 3 + 1, tier, chosen, right, 0});
    }
    expected[0].Seconds = 12;
    expected[1].Seconds = 38;
    expected[2].Seconds = 1;
    ASSERT_EQ(test.asked().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AskedQuestion &got = test.asked()[i];
        EXPECT_EQ(std::tie(got.Section, got.Place, got.Tier, got.Answer, got.Right, got.Seconds),
                  std::tie(expected[i].Section, expected[i].Place, expected[i].Tier,
                           expected[i].Answer, expected[i].Right, expected[i].Seconds))
            << i;
    }
    // Makes sure the run left the first tier, or the tier column would have been checked with one
    // value.
    EXPECT_EQ(expected[1].Tier, 2);
    // Without a clock the times are not read at all.
    test.SetAnswerClock(nullptr);
    // A new test starts its list afresh: one entry is expected below, not four.
    test.BeginTest(1, 1);
    test.NextQuestion();
    test.CheckAnswer(1);
    EXPECT_EQ(test.asked().size(), 1u);
    EXPECT_EQ(test.asked()[0].Seconds, 0);
    // Still the six readings of the first test, so the second one did not touch the clock.
    EXPECT_EQ(clock.reads(), 6);
}

TEST(AnswersLog, TheFingerprintFollowsTheBanksContent)
{
    TempDir dir;
    const auto bank = testsupport::BankFixture::Numbered({3, 3, 3, 3, 3, 3});
    const std::string list =
        testsupport::BankFixture::AnswerListFile({"A", "B", "C", "D", "E", "F", "G"});
    testsupport::ScriptedRandom random;
    // Each call writes both files anew under the same names, so a difference in the result comes
    // from the content and not from the path.
    const auto fingerprint = [&](const std::string &q, const std::string &a) {
        return TTest(dir.Write("q.txt", q), dir.Write("a.txt", a), random).fingerprint();
    };
    const std::string first = fingerprint(bank.QuestionFile(), list);
    // A spreadsheet keeps it as text: a letter in front of the sixteen hexadecimal digits.
    EXPECT_EQ(first.size(), 19u);
    EXPECT_TRUE(first.starts_with("fnv"));
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef", 3), std::string::npos);
    // Text behind the end mark 0x1A does not count. The mark is a literal of its own because the
    // "af" of "after" would otherwise be read as further hexadecimal digits of the escape.
    EXPECT_EQ(fingerprint(bank.QuestionFile() + "\x1A" + "after the end mark", list), first);
    auto other = bank;
    other.sections[2][1].answer = "5"; // was 1
    EXPECT_NE(fingerprint(other.QuestionFile(), list), first);
    EXPECT_NE(fingerprint(bank.QuestionFile(), testsupport::BankFixture::AnswerListFile(
                                                   {"A", "B", "C", "D", "E", "F", "H"})),
              first);
}

// A per-answer log and its pending file, as the program uses them.
class AnswersLogWriting : public ::testing::Test {
protected:
    // The number in the name makes each line distinct, and the kill test reads it back to tell
    // which lines arrived.
    std::string Line(int n)
    {
        return AnswersLogLine(Stamped("n" + std::to_string(n)), "ff", kAsked);
    }
    // Gives the message of the failure, or an empty string when the log took the line.
    std::string Write(int n, const std::string &to)
    {
        try {
            WriteAnswersLine(to, pending, Line(n), {}, 2s);
        } catch (const AnswersLogError &error) {
            return error.what();
        }
        return {};
    }
    // A missing file reads as "(none)", which keeps it apart from an empty one; the tests rely on
    // that difference for the pending file.
    std::string Read(const std::string &path) const
    {
        return std::filesystem::exists(path)
                   ? dir.Read(std::filesystem::relative(path, dir.path()).string())
                   : "(none)";
    }
    // Must stay declared before the two paths, whose initialisers use it.
    TempDir dir;
    std::string log = dir.File("tavelin-answers.csv");
    std::string pending = dir.File("data/tavelin/pending-answers.log");
};

TEST_F(AnswersLogWriting, TheHeadGoesOnlyIntoAnEmptyLog)
{
    dir.Write("tavelin-answers.csv", "");
    EXPECT_EQ(Write(1, log), "");
    EXPECT_EQ(Write(2, log), "");
    EXPECT_EQ(Read(log), AnswersLogHead() + Line(1) + Line(2));
    // The file begins with the UTF-8 byte order mark, by which spreadsheets recognise the
    // encoding.
    EXPECT_TRUE(AnswersLogHead().starts_with("\xEF\xBB\xBFtavelin-answers 1;"));
    // A log the teacher started by hand keeps what it holds.
    dir.Write("tavelin-answers.csv", "mine\r\n");
    EXPECT_EQ(Write(3, log), "");
    EXPECT_EQ(Read(log), "mine\r\n" + Line(3));
    // Writes that succeed at once create no pending file.
    EXPECT_EQ(Read(pending), "(none)");
}

TEST_F(AnswersLogWriting, KeptWhileTheLogCannotTakeItThenWrittenFirst)
{
    // No log (switched off between the check and the end of the test): kept, and said so.
    EXPECT_EQ(Write(1, log), "File not found\n" + log +
                                 "\nФайл ответов не принял ответы этого теста (результат записан "
                                 "отдельно).\nОтветы сохранены в файле " +
                                 pending);
    // A log that may not be written.
    dir.Write("tavelin-answers.csv", "");
    ::chmod(log.c_str(), 0444);
    // Root may write a file of mode 0444, so for root the failure is brought about by removing the
    // log instead.
    if (::geteuid() != 0) {
        EXPECT_NE(Write(2, log), "");
        EXPECT_EQ(Read(pending), Line(1) + Line(2));
    } else {
        std::filesystem::remove(log);
        EXPECT_NE(Write(2, log), "");
        // Puts the empty log back, so that both branches go on from the same state.
        dir.Write("tavelin-answers.csv", "");
    }
    ::chmod(log.c_str(), 0644);
    // This write succeeds and takes the two waiting lines with it, in the order they were kept and
    // ahead of its own.
    EXPECT_EQ(Write(3, log), "");
    EXPECT_EQ(Read(log), AnswersLogHead() + Line(1) + Line(2) + Line(3));
    // The drained pending file is emptied but stays in place; a removed one would read "(none)".
    EXPECT_EQ(Read(pending), "");
    // The results' pending file is another file: nothing of it is touched.
    EXPECT_FALSE(std::filesystem::exists(dir.File("data/tavelin/pending-results.log")));
}

TEST_F(AnswersLogWriting, ADamagedPendingFileStillEndsOnALine)
{
    // A stop in the middle of keeping a line left half of it.
    std::filesystem::create_directories(dir.File("data/tavelin"));
    // Twenty bytes of the second line, with no line ending.
    dir.Write("data/tavelin/pending-answers.log", Line(1) + Line(2).substr(0, 20));
    dir.Write("tavelin-answers.csv", "");
    EXPECT_EQ(Write(3, log), "");
    // The stump is kept as it is and given a line ending; without that the third line would be
    // glued to it.
    EXPECT_EQ(Read(log), AnswersLogHead() + Line(1) + Line(2).substr(0, 20) + "\r\n" + Line(3));
}

TEST_F(AnswersLogWriting, ConcurrentWritersLeaveWholeLinesAndOneHead)
{
    dir.Write("tavelin-answers.csv", "");
    constexpr int kWriters = 4;
    constexpr int kLines = 40;
    // A starting gate: the children block reading the pipe until the parent closes its write end,
    // then all go at once on end of file. Each child closes its own copy of that end first, or the
    // gate would never open.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char byte = 0;
            (void)!::read(go[0], &byte, 1);
            // Each writer has a pending file of its own, as each user has; every fifth line
            // meets a log that is gone and waits there.
            const std::string own = dir.File("data" + std::to_string(w) + "/pending-answers.log");
            int failures = 0;
            for (int r = 0; r < kLines; ++r) {
                const std::string to = r % 5 == 4 ? dir.File("gone/tavelin-answers.csv") : log;
                try {
                    WriteAnswersLine(to, own, Line(w * 1000 + r), {}, 10s);
                } catch (const AnswersLogError &) {
                    // Failing on the missing log is expected; a failure on the real one counts. At
                    // most 33 can be counted, which fits an exit status.
                    failures += to == log;
                }
            }
            // The last line of the loop, 39, was sent to the missing log, so one more write is
            // needed to drain it.
            try {
                WriteAnswersLine(log, own, Line(w * 1000 + 999), {}, 10s);
            } catch (const AnswersLogError &) {
                ++failures;
            }
            ::_exit(failures);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text = Read(log);
    ASSERT_TRUE(text.starts_with(AnswersLogHead()));
    text.erase(0, AnswersLogHead().size());
    // A multiset, so a line written twice fails as a lost one does. The order is left open, since
    // the writers interleave; a second head would show up as an unexpected line.
    std::multiset<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.insert(text.substr(pos, end + 2 - pos));
        pos = end + 2;
    }
    std::multiset<std::string> expected;
    for (int w = 0; w < kWriters; ++w) {
        for (int r = 0; r < kLines; ++r)
            expected.insert(Line(w * 1000 + r));
        expected.insert(Line(w * 1000 + 999));
    }
    EXPECT_EQ(lines, expected);
}

TEST_F(AnswersLogWriting, AKillDuringTheWritesLosesNoLineAndCutsNone)
{
    dir.Write("tavelin-answers.csv", "");
    std::set<int> done;
    int next = 0;
    // Each round a writer is killed at some point of its writes; a third of them go to a log
    // that is gone and wait in the pending file, to be drained by the next.
    for (int round = 0; round < 8; ++round) {
        // The child reports each number once its write has returned, so the parent knows after the
        // kill which lines must not be lost. A few bytes go into a pipe whole, so no number
        // arrives cut.
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const int first = next;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(told[0]);
            // Runs until it is killed. A number is reported after a failure too, because the line
            // then waits in the pending file and must still reach the log.
            for (int n = first;; ++n) {
                const std::string to = n % 3 == 2 ? dir.File("gone/tavelin-answers.csv") : log;
                try {
                    WriteAnswersLine(to, pending, Line(n), {}, 10s);
                } catch (const AnswersLogError &) {
                }
                (void)!::write(told[1], &n, sizeof n);
            }
        }
        ::close(told[1]);
        // From 30 to 149 ms, so that the kills fall at different points of the writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        int n = 0;
        // Ends at end of file: the child is dead and the parent has closed its own write end.
        while (::read(told[0], &n, sizeof n) == sizeof n) {
            done.insert(n);
            next = n + 1;
        }
        ::close(told[0]);
        // If 41 was the last number told, 42 may or may not be in the log; the next round starts
        // at 43, so no later line can be mistaken for it.
        next += 1; // the one it may have been writing
    }
    // Guards against a run in which the writers were killed before they wrote much, which would
    // prove nothing.
    ASSERT_GT(done.size(), 8u);
    // One more line drains whatever waits.
    ASSERT_NO_THROW(WriteAnswersLine(log, pending, Line(next), {}, 10s));
    done.insert(next);

    std::string text = Read(log);
    ASSERT_TRUE(text.starts_with(AnswersLogHead()));
    text.erase(0, AnswersLogHead().size());
    // How often each number stands in the log. A line may occur more than once here; only a
    // missing or a cut one fails the test.
    std::map<int, int> seen;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        AnswersLogEntry entry;
        std::string why;
        // A line cut by a kill, or one with another run into it, would not parse.
        ASSERT_TRUE(ParseAnswersLogLine(text.substr(pos, end - pos), entry, why))
            << "a cut line: " << text.substr(pos, end - pos);
        ++seen[std::stoi(entry.Record.Name.substr(1))];
        pos = end + 2;
    }
    // Goes by the numbers reported; a line under way at a kill may be there or not.
    for (const int n : done)
        EXPECT_GE(seen[n], 1) << "line " << n << " was lost";
}

} // namespace
} // namespace tavelin
