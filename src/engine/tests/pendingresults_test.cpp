#include "ioerror.h"
#include "resultrecord.h"
#include "scriptedclock.h"
#include "tempdir.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tavelin {
namespace {

using testsupport::ScriptedClock;
using testsupport::TempDir;
using testsupport::ZoneScope;

// A log, a pending file in a data folder that does not exist yet, and the records written.
class PendingResults : public ::testing::Test {
protected:
    ResultRecord Entry(const std::string &name, int score)
    {
        ResultRecord entry;
        entry.Name = name;
        entry.ClassBand = "8-9";
        entry.ThirdField = "5";
        entry.QuestionCount = 10;
        entry.Score = score;
        return entry;
    }
    // Writes the record of `name` and returns what WriteResultRecord raised, if anything.
    std::string Write(const std::string &name, int score, bool *kept = nullptr)
    {
        try {
            WriteResultRecord(log, pending, Entry(name, score), clock);
        } catch (const ResultRecordError &error) {
            if (kept)
                *kept = error.kept();
            return error.what();
        }
        return {};
    }
    // The bytes the log holds for the record of Entry(name, score) written at kTime (in UTC, the
    // C locale's date and time): Windows-1251 labels, the name as given, CR LF, 46 dashes.
    static std::string Text(const std::string &name, int score)
    {
        return "\xC4\xE0\xF2\xE0  : 11/14/23\r\n"
               "\xC2\xF0\xE5\xEC\xFF : 22:13:20\r\n"
               "\xD4.\xC8.\xCE.: " +
               name +
               "\r\n"
               "\xCA\xEB\xE0\xF1\xF1 : 8-9\r\n"
               "\xDE\xC3\xCF   : 5\r\n"
               "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2: 10\r\n"
               "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : " +
               std::to_string(score) +
               "\r\n"
               "----------------------------------------------\r\n";
    }
    std::string Read(const std::string &path) const
    {
        return std::filesystem::exists(path)
                   ? dir.Read(std::filesystem::relative(path, dir.path()).string())
                   : "(none)";
    }

    static constexpr std::time_t kTime = 1700000000; // 2023-11-14 22:13:20 UTC
    ZoneScope utc{"UTC0"};
    TempDir dir;
    ScriptedClock clock{kTime};
    std::string log = dir.File("results.txt");
    std::string pending = dir.File("data/tavelin/pending-results.log");
};

TEST_F(PendingResults, AWritableLogTakesTheRecordAndNothingIsKept)
{
    dir.Write("results.txt", "");
    EXPECT_EQ(Write("Иванов", 3), "");
    EXPECT_EQ(Read(log), Text("Иванов", 3));
    EXPECT_FALSE(std::filesystem::exists(dir.File("data")));
}

TEST_F(PendingResults, KeptWhileTheLogIsGoneThenWrittenFirstInOrder)
{
    bool kept = false;
    // No log: the record is kept, and the message says where, after the log's error.
    EXPECT_EQ(Write("Первый", 1, &kept),
              "File not found\n" + log + "\nРезультат сохранён в файле " + pending);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Read(log), "(none)"); // the log is still never created
    EXPECT_EQ(Read(pending), Text("Первый", 1));
    struct stat st {};
    ASSERT_EQ(::stat(pending.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder where the log was: refused, kept after the first.
    std::filesystem::create_directory(log);
    EXPECT_EQ(Write("Второй", 2),
              "File access denied\n" + log + "\nРезультат сохранён в файле " + pending);
    EXPECT_EQ(Read(pending), Text("Первый", 1) + Text("Второй", 2));

    // The log takes writes again: the kept records, in order, then the new one, each once.
    std::filesystem::remove(log);
    dir.Write("results.txt", "earlier\r\n");
    EXPECT_EQ(Write("Третий", 3), "");
    EXPECT_EQ(Read(log), "earlier\r\n" + Text("Первый", 1) + Text("Второй", 2) + Text("Третий", 3));
    EXPECT_EQ(Read(pending), "");

    // Nothing comes twice afterwards.
    EXPECT_EQ(Write("Четвёртый", 4), "");
    EXPECT_EQ(Read(log), "earlier\r\n" + Text("Первый", 1) + Text("Второй", 2) + Text("Третий", 3) +
                             Text("Четвёртый", 4));
}

TEST_F(PendingResults, AFailedWriteKeepsTheRecordWhole)
{
    log = "/dev/full";
    bool kept = false;
    EXPECT_EQ(Write("Иванов", 5, &kept),
              "Disk full\n/dev/full\nРезультат сохранён в файле " + pending);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Read(pending), Text("Иванов", 5));
    // Still full: the kept record stays, the new one joins it.
    Write("Петров", 6);
    EXPECT_EQ(Read(pending), Text("Иванов", 5) + Text("Петров", 6));
}

TEST_F(PendingResults, KeptRecordsGoToWhicheverLogIsNamedNext)
{
    Write("Иванов", 5); // no log yet
    log = dir.Write("other-log.txt", "");
    EXPECT_EQ(Write("Петров", 6), "");
    EXPECT_EQ(Read(log), Text("Иванов", 5) + Text("Петров", 6));
    EXPECT_EQ(Read(pending), "");
}

TEST_F(PendingResults, APendingFileCutShortStillLeavesTheNewRecordWhole)
{
    std::filesystem::create_directories(dir.File("data/tavelin"));
    dir.Write("data/tavelin/pending-results.log", Text("Иванов", 5) + "Дата  : 11/1");
    dir.Write("results.txt", "");
    EXPECT_EQ(Write("Петров", 6), "");
    EXPECT_EQ(Read(log), Text("Иванов", 5) + "Дата  : 11/1\r\n" + Text("Петров", 6));
}

TEST_F(PendingResults, NeitherTheLogNorTheDataFolderTakesIt)
{
    // The data folder is blocked by a file of that name.
    dir.Write("data", "");
    bool kept = true;
    EXPECT_EQ(Write("Иванов", 5, &kept), "File not found\n" + log +
                                             "\nРезультат не удалось сохранить и в файле " +
                                             pending + ": File not found");
    EXPECT_FALSE(kept);
    // Without a data folder at all the log's error stands alone, with what became of the record.
    pending.clear();
    EXPECT_EQ(Write("Петров", 6),
              "File not found\n" + log + "\nРезультат не сохранён: File not found");
}

TEST_F(PendingResults, TheLogCheckOpensWithoutWriting)
{
    EXPECT_THROW(CheckResultsLog(log), InOutError);
    EXPECT_FALSE(std::filesystem::exists(log));
    dir.Write("results.txt", "kept\x1A");
    EXPECT_NO_THROW(CheckResultsLog(log));
    EXPECT_EQ(Read(log), "kept\x1A");
}

} // namespace
} // namespace tavelin
