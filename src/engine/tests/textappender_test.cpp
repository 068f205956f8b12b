/*
 * Appends bytes to text files in a temporary folder and reads them back to pin what TextAppender
 * does with old content, missing files, links, failed writes and locks held elsewhere.
 * AppendErrorCode turns a thrown InOutError into a number, which lets a forked child hand the
 * outcome to its parent as an exit status. HoldLock keeps a lock in a child process, and the
 * waiting tests time their reads and appends against it. The last test lets four processes append
 * at once and takes the finished log apart record by record.
 */
#include "ioerror.h"
#include "tempdir.h"
#include "textappender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// 68 bytes: two lines of 10 and a closing line of 46 dashes plus CR LF. The offset 15 in the
// shared read test depends on this layout.
const std::string kRecord = "Line one\r\nLine two\r\n" + std::string(46, '-') + "\r\n";

// Gives 0 when the append went through, otherwise the code of the InOutError. Other exception
// types pass through to the caller.
int AppendErrorCode(const std::string &path, std::string_view bytes,
                    std::chrono::milliseconds wait = TextAppender::kDefaultLockWait)
{
    try {
        TextAppender(path).Append(bytes, wait);
    } catch (const InOutError &e) {
        return e.code();
    }
    return 0;
}

TEST(TextAppender, AppendsAfterWhatTheFileHolds)
{
    // Kept as a string of its own because a hex escape takes in every hex digit after it: "\x1Acd"
    // in one literal would not be Ctrl-Z followed by "cd".
    const std::string z(1, '\x1A');
    struct Row {
        const char *name;
        std::string before;
        std::string after; // the file's text in front of the record
    };
    const std::string long200(200, 'a');
    // The rows fix the search window at the last 128 bytes and the cut at the first Ctrl-Z inside
    // it. With 200 + 1 + 127 = 328 bytes the window starts at offset 200, right on the Ctrl-Z; one
    // more byte moves its start to 201 and the Ctrl-Z stays.
    const Row rows[] = {
        {"empty log", "", ""},
        {"log with whole records", kRecord, kRecord},
        {"last line without line end, joined", "old", "old"},
        {"ends in ctrl-z", "text\r\n" + z, "text\r\n"},
        {"ctrl-z inside the last 128 bytes, text after it", "ab" + z + "cd" + z + "ef", "ab"},
        {"ctrl-z only", z, ""},
        {"ctrl-z before the last 128 bytes stays", "x" + z + long200, "x" + z + long200},
        {"ctrl-z exactly 128 bytes from the end is cut", long200 + z + std::string(127, 'b'),
         long200},
        {"ctrl-z 129 bytes from the end stays", long200 + z + std::string(128, 'b'),
         long200 + z + std::string(128, 'b')},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const std::string path = dir.Write("log.txt", row.before);
        TextAppender(path).Append(kRecord);
        EXPECT_EQ(dir.Read("log.txt"), row.after + kRecord) << row.name;
    }
}

TEST(TextAppender, TwoAppendsFollowEachOther)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "");
    TextAppender(path).Append(kRecord);
    TextAppender(path).Append("second\r\n");
    EXPECT_EQ(dir.Read("log.txt"), kRecord + "second\r\n");
}

TEST(TextAppender, NeverCreatesTheFile)
{
    TempDir dir;
    const std::string path = dir.File("missing.txt");
    // A missing file, an empty path and a missing folder must all give the same code, and the
    // failed append must leave no new file behind.
    EXPECT_EQ(AppendErrorCode(path, kRecord), int(IoCode::FileNotFound));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(AppendErrorCode("", kRecord), int(IoCode::FileNotFound));
    EXPECT_EQ(AppendErrorCode(dir.File("no/such/dir.txt"), kRecord), int(IoCode::FileNotFound));
}

TEST(TextAppender, CreatesAFileOfItsOwnWhenAsked)
{
    TempDir dir;
    const std::string path = dir.File("pending.log");
    TextAppender(path, TextAppender::Creation::CreateIfMissing).Append(kRecord);
    // The second call finds the file already there, so CreateIfMissing must add to it and not
    // start it afresh.
    TextAppender(path, TextAppender::Creation::CreateIfMissing).Append("second\r\n");
    EXPECT_EQ(dir.Read("pending.log"), kRecord + "second\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // pupils' names, for the user alone
    // Its folder is not made.
    EXPECT_EQ(AppendErrorCode(dir.File("no/pending.log"), kRecord), int(IoCode::FileNotFound));
}

TEST(TextAppender, ASeriesUnderOneLockIsTakenBackWholeWhenTheSyncFails)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "before\r\n\x1A");
    TextAppender log(path);
    {
        // Offsets in this block: "before" with its line end is 8 bytes, and "one" and "two" with
        // theirs are 5 each, so the end goes from 8 to 13 to 18. Taking back to 13 drops only the
        // second write.
        TextAppender::Locked locked = log.Lock();
        EXPECT_EQ(locked.start(), 8); // the Ctrl-Z cut
        locked.Write("one\r\n");
        locked.Write("two\r\n");
        EXPECT_EQ(locked.end(), 18);
        locked.TakeBackTo(13);
        EXPECT_EQ(dir.Read("log.txt"), "before\r\none\r\n");
        locked.TakeBackTo(0); // never below what was there before the lock
        EXPECT_EQ(dir.Read("log.txt"), "before\r\n");
        locked.Write("three\r\n");
        locked.Sync();
    }
    EXPECT_EQ(dir.Read("log.txt"), "before\r\nthree\r\n");
    {
        // The block above has ended the first Locked object before the same appender is locked
        // again.
        TextAppender::Locked locked = log.Lock();
        // Unlike TakeBackTo, Empty goes below the start of this lock: the 15 bytes found there go
        // as well.
        locked.Empty();
        EXPECT_EQ(locked.end(), 0);
    }
    EXPECT_EQ(dir.Read("log.txt"), "");
}

TEST(TextAppender, FilesOfItsOwnAreNeverWrittenThroughALink)
{
    TempDir dir;
    const std::string log = dir.Write("log.txt", "log\r\n");
    const std::string link = dir.File("pending.log");
    std::filesystem::create_symlink(log, link);
    // Both modes for the program's own files must refuse the link, whether or not they may create
    // the file. The link's target exists, so a followed link would show up as a changed log.txt.
    for (const auto creation :
         {TextAppender::Creation::CreateIfMissing, TextAppender::Creation::OwnMustExist}) {
        try {
            TextAppender(link, creation).Append(kRecord);
            ADD_FAILURE() << "a link was followed";
        } catch (const FileError &error) {
            EXPECT_EQ(error.kind(), FileKind::SymbolicLink);
            EXPECT_EQ(error.code(), int(IoCode::AccessDenied));
            EXPECT_EQ(error.path(), link);
        }
    }
    EXPECT_EQ(dir.Read("log.txt"), "log\r\n");
    // The results log itself may be reached through a link (a class folder's shortcut).
    EXPECT_EQ(AppendErrorCode(link, kRecord), 0);
    EXPECT_EQ(dir.Read("log.txt"), "log\r\n" + kRecord);
}

TEST(TextAppender, FolderIsRefused)
{
    TempDir dir;
    EXPECT_EQ(AppendErrorCode(dir.path(), kRecord), int(IoCode::AccessDenied));
}

TEST(TextAppender, FullDiskIsReported)
{
    // On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without filling
    // one.
    EXPECT_EQ(AppendErrorCode("/dev/full", kRecord), int(IoCode::DiskFull));
}

TEST(TextAppender, PipeWithoutReaderDoesNotHang)
{
    TempDir dir;
    const std::string path = dir.File("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A plain blocking open of a FIFO for writing waits until a reader appears, so getting here at
    // all is the main point. Any error code will do.
    EXPECT_NE(AppendErrorCode(path, kRecord), 0);
}

// A write that stops part of the way (here: the file size limit) leaves the file as it was.
TEST(TextAppender, FailedWriteIsTakenBack)
{
    TempDir dir;
    // 16 + 84 = 100 bytes of text, then the Ctrl-Z. Once that is cut, the limit of 150 leaves room
    // for 50 of the 200 new bytes, so the write stops part of the way.
    const std::string before = "earlier record\r\n" + std::string(84, 'x') + '\x1A';
    const std::string path = dir.Write("log.txt", before);
    // The file size limit holds for a whole process and the hard limit is lowered too, so it is
    // set in a child and the test process keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
        // error the appender can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{150, 150};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(AppendErrorCode(path, std::string(200, 'r')));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(IoCode::DiskFull));
    // The Ctrl-Z had been cut before the write began; the partial record is gone.
    EXPECT_EQ(dir.Read("log.txt"), before.substr(0, before.size() - 1));
}

// Holds a POSIX write lock on `path` in a child process for `hold`, then exits.
pid_t HoldLock(const std::string &path, std::chrono::milliseconds hold)
{
    // The child sends one byte once it has tried for the lock, so the caller goes on only when the
    // lock is really held, without guessing at a delay.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    // A process's own POSIX locks never conflict with each other, hence the child. Its exit
    // releases the lock.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const int rc = ::fcntl(fd, F_SETLKW, &lock);
        const char byte = rc == 0 ? 'L' : 'E';
        (void)!::write(ready[1], &byte, 1);
        ::usleep(static_cast<useconds_t>(hold.count() * 1000));
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // If the fork failed, no write end is open any more, so the read finds the end of the pipe and
    // the result is -1.
    const bool locked = ::read(ready[0], &byte, 1) == 1 && byte == 'L';
    ::close(ready[0]);
    // The caller has to wait for the returned child, or it stays behind as a zombie.
    return locked ? child : -1;
}

// A reader's lock is shared: a writer's lock keeps it waiting, another reader's does not, and
// a writer waits while a reader holds its lock.
TEST(TextAppender, SharedReadsAndWritesWaitForEachOther)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", kRecord);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char bytes[256] = {};

    const pid_t holder = HoldLock(path, 400ms);
    ASSERT_GT(holder, 0);
    // No value means the lock was not granted in time, which differs from a read of 0 bytes.
    EXPECT_EQ(ReadUnderSharedLock(fd, bytes, sizeof bytes, 0, path, 50ms), std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadUnderSharedLock(fd, bytes, sizeof bytes, 0, path, 10s), kRecord.size());
    // About 350 ms of the hold are left after the first try; 200 ms leaves slack for a slow
    // machine while still proving that the read waited.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(std::string(bytes, kRecord.size()), kRecord);
    ::waitpid(holder, nullptr, 0);

    // Another reader holds its lock (of its own open file, as another process would).
    const int other = ::open(path.c_str(), O_RDONLY);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // An open file description lock belongs to this one open, so it counts as a stranger's even
    // within the same process. An ordinary POSIX lock would not hold up this process's own append.
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    // Offset 15 is past the 10 bytes of the first line and the 5 of "Line ". A wait of 0 ms shows
    // that two readers get by without waiting at all.
    EXPECT_EQ(ReadUnderSharedLock(fd, bytes, 4, 15, path, 0ms), 4u);
    EXPECT_EQ(std::string(bytes, 4), "two\r");
    EXPECT_EQ(AppendErrorCode(path, kRecord, 50ms), int(IoCode::AccessDenied));
    ::close(other);
    EXPECT_EQ(AppendErrorCode(path, kRecord, 50ms), 0);
    ::close(fd);
}

TEST(TextAppender, WaitsForTheLockOfAnotherWorkstation)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "");

    const pid_t holder = HoldLock(path, 400ms);
    ASSERT_GT(holder, 0);
    // Not granted within the wait: refused as busy, nothing written; told while waiting.
    int told = 0;
    try {
        // The callback counts the notices given during the wait; at least one must come even when
        // the wait is as short as 50 ms.
        TextAppender(path).Append(kRecord, 50ms, [&told] { ++told; });
        ADD_FAILURE() << "the lock was granted";
    } catch (const FileBusyError &error) {
        EXPECT_EQ(error.code(), int(IoCode::AccessDenied));
        EXPECT_GE(error.waited(), 50ms);
    }
    EXPECT_GE(told, 1);
    EXPECT_EQ(dir.Read("log.txt"), "");
    // Granted once the other side lets go.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AppendErrorCode(path, kRecord, 10s), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(dir.Read("log.txt"), kRecord);
    ::waitpid(holder, nullptr, 0);
}

TEST(TextAppender, ConcurrentWritersLeaveWholeRecords)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "");
    constexpr int kWriters = 4;
    constexpr int kRecords = 60;
    // Nothing is ever written to this pipe. A read on it returns only when every copy of the write
    // end is closed, so each child closes its own and the parent closes the last after all the
    // forks.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char byte = 0;
            (void)!::read(go[0], &byte, 1); // all start together when the pipe closes
            int failures = 0;
            for (int r = 0; r < kRecords; ++r) {
                const std::string tag = std::to_string(w) + "/" + std::to_string(r);
                std::string record;
                for (int line = 0; line < 7; ++line)
                    record += "writer " + tag + " line " + std::to_string(line) +
                              std::string(200, char('a' + w)) + "\r\n";
                record += std::string(46, '-') + "\r\n";
                // At most 60 failures, which fits the 8 bits of an exit status.
                failures += AppendErrorCode(path, record) != 0;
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

    const std::string log = dir.Read("log.txt");
    // The filler is letters from a to d, so a run of 46 dashes can only be a closing line and
    // splits the log reliably.
    const std::string dashes = std::string(46, '-') + "\r\n";
    std::map<std::string, int> seen;
    std::size_t pos = 0;
    while (pos < log.size()) {
        const std::size_t end = log.find(dashes, pos);
        ASSERT_NE(end, std::string::npos) << "a record without its closing line";
        const std::string record = log.substr(pos, end - pos);
        // The tag starts after the 7 characters of "writer " and runs to the next space, as in
        // "2/15".
        const std::string tag = record.substr(7, record.find(' ', 7) - 7);
        for (int line = 0; line < 7; ++line) {
            EXPECT_NE(record.find("writer " + tag + " line " + std::to_string(line)),
                      std::string::npos)
                << "record " << tag << " is mixed";
        }
        // The size catches stray bytes the searches above would miss. For tag "2/15" a line is 7 +
        // 4 + 7 + 2 = 20 bytes plus 200 of filler, so the record is 1540 bytes.
        EXPECT_EQ(record.size(),
                  7 * (std::string("writer ") + tag + " line 0" + "\r\n").size() + 7 * 200);
        ++seen[tag];
        pos = end + dashes.size();
    }
    // 240 different tags, each seen once, mean that no record was lost or written twice.
    EXPECT_EQ(seen.size(), std::size_t(kWriters * kRecords));
    for (const auto &[tag, count] : seen)
        EXPECT_EQ(count, 1) << tag;
}

} // namespace
} // namespace tavelin
