#include "boundedchild.h"
#include "ioerror.h"
#include "resultrecord.h"
#include "scriptedclock.h"
#include "sizelimits.h"
#include "tempdir.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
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
            WriteResultRecord(log, pending, Entry(name, score), clock, {}, lockWait);
        } catch (const ResultRecordError &error) {
            if (kept)
                *kept = error.kept();
            return error.what();
        } catch (const PendingResultsError &error) {
            return error.what();
        }
        return {};
    }
    // Makes the data folder and puts `bytes` in the pending file.
    void Pending(const std::string &bytes)
    {
        std::filesystem::create_directories(dir.File("data/tavelin"));
        dir.Write("data/tavelin/pending-results.log", bytes);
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
    std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait;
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

TEST_F(PendingResults, APendingFileThatIsALinkIsRefusedAndTheRecordWrittenOnce)
{
    dir.Write("results.txt", "");
    std::filesystem::create_directories(dir.File("data/tavelin"));
    std::filesystem::create_symlink(log, pending);
    const auto start = std::chrono::steady_clock::now();
    const std::string message = Write("Иванов", 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // no wait for a lock of its own
    EXPECT_EQ(Read(log), Text("Иванов", 5));
    EXPECT_EQ(message, "Результат записан в журнал результатов.\nНо отложенные результаты из "
                       "файла " +
                           pending +
                           " в журнал не перенесены: File access denied (это символическая "
                           "ссылка, а программа по ссылкам не пишет).\nОни остаются в этом файле "
                           "до следующего раза.");
    // With the log gone, the record is not kept through the link either.
    std::filesystem::remove(log);
    bool kept = true;
    EXPECT_NE(Write("Петров", 6, &kept).find("символическая ссылка"), std::string::npos);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(PendingResults, ABusyLogIsSaidToBeBusyAndTheRecordKept)
{
    dir.Write("results.txt", "");
    // Another workstation holds the log's lock (an open file of its own, as another PC's).
    const int other = ::open(log.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);

    int told = 0;
    std::string message;
    try {
        WriteResultRecord(
            log, pending, Entry("Иванов", 5), clock, [&told] { ++told; }, 1200ms);
    } catch (const ResultRecordError &error) {
        EXPECT_TRUE(error.kept());
        EXPECT_TRUE(error.busy());
        message = error.what();
    }
    EXPECT_GE(told, 1);
    EXPECT_EQ(message, "File access denied\n" + log +
                           "\nЖурнал результатов был занят другим компьютером: ждали 1 с."
                           "\nРезультат сохранён в файле " +
                           pending);
    EXPECT_EQ(Read(pending), Text("Иванов", 5));
    ::close(other);
    EXPECT_EQ(Write("Петров", 6), "");
    EXPECT_EQ(Read(log), Text("Иванов", 5) + Text("Петров", 6));
}

TEST_F(PendingResults, TheMarkSaysHowMuchTheLogHasTaken)
{
    const std::string mark = SentMarkFile(pending);
    const std::string twenty = std::string(20, '0');
    const std::string kept = Text("Первый", 1) + Text("Второй", 2);
    const auto markAt = [&](std::size_t offset) {
        const std::string digits = std::to_string(offset);
        return twenty.substr(digits.size()) + digits + "\n";
    };
    struct Row {
        const char *what;
        std::string mark; // "" for none
        std::string expectedInLog;
    };
    const Row rows[] = {
        {"no mark: everything", "", kept},
        {"a stop after the first record reached the log", markAt(Text("Первый", 1).size()),
         Text("Второй", 2)},
        {"a stop after everything reached the log, before the emptying", markAt(kept.size()), ""},
        {"a mark past the end, from a stop after the emptying", markAt(kept.size() + 1), kept},
        {"not a mark", "garbage\n", kept},
        {"a mark cut short", "0000", kept},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Pending(kept);
        std::filesystem::remove(mark);
        if (!row.mark.empty())
            dir.Write("data/tavelin/pending-results.log.sent", row.mark);
        dir.Write("results.txt", "");
        EXPECT_EQ(Write("Новый", 3), "");
        EXPECT_EQ(Read(log), row.expectedInLog + Text("Новый", 3));
        EXPECT_EQ(Read(pending), "");
        EXPECT_EQ(Read(mark), markAt(0));
    }
}

TEST_F(PendingResults, RecordsKeptAfterALeftoverMarkAreNotSkipped)
{
    // A stop right after the pending file was emptied leaves its mark past the end.
    Pending("");
    dir.Write("data/tavelin/pending-results.log.sent", "00000000000000000400\n");
    Write("Первый", 1); // no log: kept
    Write("Второй", 2);
    Write("Третий", 3);
    ASSERT_GT(Read(pending).size(), 400u);
    dir.Write("results.txt", "");
    EXPECT_EQ(Write("Четвёртый", 4), "");
    EXPECT_EQ(Read(log),
              Text("Первый", 1) + Text("Второй", 2) + Text("Третий", 3) + Text("Четвёртый", 4));
}

TEST_F(PendingResults, ALargePendingFileIsStreamedInWholeRecords)
{
    // Over a chunk of records, under an address-space limit far below what reading it whole
    // into a string and copying it would take.
    std::string records;
    int count = 0;
    while (records.size() < 3 * limits::kResultsLogChunkBytes + 1000) {
        ++count;
        records += Text("Ученик" + std::to_string(count), count % 7);
    }
    Pending(records);
    dir.Write("results.txt", "");
    const auto result =
        testsupport::RunInBoundedChild([&] { return Write("Новый", 3); }, 20, 64ull << 20);
    ASSERT_TRUE(result.ended) << result.how;
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(Read(log), records + Text("Новый", 3));
    EXPECT_EQ(Read(pending), "");
}

TEST_F(PendingResults, APendingFileTooLargeIsLeftAndTheNewRecordWrittenAlone)
{
    // Sparse files: 20 GB and just over the limit; neither is read.
    for (const std::uint64_t size : {std::uint64_t{20} << 30, limits::kPendingResultsBytes + 1}) {
        SCOPED_TRACE(size);
        Pending("");
        ASSERT_EQ(::truncate(pending.c_str(), static_cast<off_t>(size)), 0);
        dir.Write("results.txt", "");
        const auto result =
            testsupport::RunInBoundedChild([&] { return Write("Новый", 3); }, 10, 256ull << 20);
        ASSERT_TRUE(result.ended) << result.how;
        EXPECT_EQ(result.report,
                  "Результат записан в журнал результатов.\nНо отложенные результаты из файла " +
                      pending + " в журнал не перенесены: Файл слишком велик: " +
                      std::to_string(size) + " байт, а программа читает не больше " +
                      std::to_string(limits::kPendingResultsBytes) +
                      " байт.\nОни остаются в этом файле до следующего раза.");
        EXPECT_EQ(Read(log), Text("Новый", 3));
        EXPECT_EQ(std::filesystem::file_size(pending), size);
    }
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
