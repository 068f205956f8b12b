/*
 * Opens files through InputFile and checks how much is read, and which names are refused with
 * which code. Reading is bounded by the caller's limit, with a flag for anything left over.
 * Opening fails with an InOutError, which CodeOfOpening turns into a number so that refusals can
 * be compared.
 */
#include "inputfile.h"
#include "ioerror.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tavelin {
namespace {

using testsupport::TempDir;

// The contents of a whole input file, up to `limit` bytes; `complete` is false when the file is
// longer than the limit.
struct InputFileContents {
    std::string bytes;
    bool complete = true;
};

// Read reports through `more` whether bytes remain past the limit; `complete` is its opposite.
InputFileContents ReadInputFile(const std::string &path, std::size_t limit)
{
    InputFile file(path);
    InputFileContents contents;
    bool more = false;
    contents.bytes = file.Read(limit, &more);
    contents.complete = !more;
    return contents;
}

// Returns 0 when the file opens. An exception of another type passes through and fails the test.
int CodeOfOpening(const std::string &path)
{
    try {
        InputFile file(path);
    } catch (const InOutError &error) {
        return error.code();
    }
    return 0;
}

TEST(InputFile, ReadsARegularFileWhole)
{
    TempDir dir;
    const InputFileContents contents = ReadInputFile(dir.Write("a.txt", "abc\r\n"), 100);
    EXPECT_EQ(contents.bytes, "abc\r\n");
    EXPECT_TRUE(contents.complete);
    EXPECT_TRUE(ReadInputFile(dir.Write("empty", ""), 100).bytes.empty());
}

TEST(InputFile, ReadsNoFurtherThanTheLimit)
{
    TempDir dir;
    const std::string path = dir.Write("big", std::string(10000, 'x'));
    struct Row {
        std::size_t limit;
        std::size_t read;
        bool complete;
    };
    // A limit equal to the size still counts as complete, while 9999 leaves one byte and is not.
    // With a limit of 0 nothing is returned, yet the rest is still reported.
    for (const Row row : {Row{10000, 10000, true}, Row{9999, 9999, false}, Row{0, 0, false},
                          Row{20000, 10000, true}}) {
        const InputFileContents contents = ReadInputFile(path, row.limit);
        EXPECT_EQ(contents.bytes.size(), row.read) << row.limit;
        EXPECT_EQ(contents.complete, row.complete) << row.limit;
    }
}

TEST(InputFile, AFileLargerThanItClaimsIsStillBounded)
{
    // A file that grows after it was opened: the size given at opening is no bound.
    TempDir dir;
    const std::string path = dir.Write("growing", "ab");
    InputFile file(path);
    EXPECT_EQ(file.reportedSize(), 2);
    // This has to change the same file in place. If it put a new file under the name, the open one
    // would still hold two bytes.
    dir.Write("growing", std::string(50000, 'y'));
    bool more = false;
    // The result is far past the two bytes reported at opening, and the limit alone stops it short
    // of 50000.
    EXPECT_EQ(file.Read(30000, &more).size(), 30000u);
    EXPECT_TRUE(more);
}

TEST(InputFile, DevicesFifosAndSocketsAreRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string socketPath = dir.File("sock");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because strcpy also writes the closing zero into this fixed array.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's name in the folder; no listening is needed for the
    // opening to be tried.
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);

    const auto start = std::chrono::steady_clock::now();
    for (const std::string &path :
         {std::string("/dev/zero"), std::string("/dev/null"), fifo, socketPath}) {
        EXPECT_EQ(CodeOfOpening(path), static_cast<int>(IoCode::AccessDenied)) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(server);
}

TEST(InputFile, OpeningErrorsCarryTheRunTimesCodes)
{
    TempDir dir;
    EXPECT_EQ(CodeOfOpening(dir.File("none")), static_cast<int>(IoCode::FileNotFound));
    // A folder is refused like every other name that is no regular file.
    EXPECT_EQ(CodeOfOpening(dir.path()), static_cast<int>(IoCode::AccessDenied));
    try {
        InputFile file("/dev/zero");
        // FAIL does not throw, so the handler below sees only what opening the device threw.
        FAIL() << "a device was opened";
    } catch (const InOutError &error) {
        EXPECT_STREQ(error.what(), "File access denied\n/dev/zero");
    }
}

} // namespace
} // namespace tavelin
