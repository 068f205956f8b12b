/*
 * Checks InOutError from its codes and texts up to the errors that real file operations throw. The
 * first tests build errors directly, from a code, an errno value or a path. The last one runs the
 * configuration reader, TextReader and TextAppender against bad files and expects code, path and
 * full text to agree.
 */
#include "configurationfile.h"
#include "ioerror.h"
#include "tempdir.h"
#include "textappender.h"
#include "textreader.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(InOutError, MessagesByCode)
{
    // The codes are written as numbers, so a changed constant in IoCode cannot slip by here. 103
    // has no text of its own and falls back to the general form with its number.
    const std::pair<int, const char *> rows[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
    };
    for (const auto &[code, message] : rows) {
        const InOutError error(code);
        EXPECT_STREQ(error.what(), message) << code;
        EXPECT_EQ(error.code(), code);
    }
}

TEST(InOutError, HostErrorsMapOntoTheRunTimesCodes)
{
    EXPECT_EQ(InOutError::CodeFromErrno(ENOENT), 2);
    EXPECT_EQ(InOutError::CodeFromErrno(EACCES), 5);
    EXPECT_EQ(InOutError::CodeFromErrno(ENOSPC), 101);
    EXPECT_EQ(InOutError::CodeFromErrno(EMFILE), 4);
    EXPECT_EQ(InOutError::CodeFromErrno(ENAMETOOLONG), 3);
    // An error the run-time has no code for keeps a code of its own, never one of the above.
    EXPECT_EQ(InOutError::CodeFromErrno(EIO), 1000 + EIO);
}

TEST(InOutError, NamesItsFileOnALineOfItsOwn)
{
    const InOutError absolute(IoCode::FileNotFound, "/srv/tavelin/questions.txt");
    EXPECT_STREQ(absolute.what(), "File not found\n/srv/tavelin/questions.txt");
    EXPECT_EQ(absolute.message(), "File not found");
    EXPECT_EQ(absolute.path(), "/srv/tavelin/questions.txt");

    // A relative name is shown where it was looked for; links are not resolved.
    const InOutError relative(IoCode::AccessDenied, "bank/ answers.txt ");
    // The blanks before and after the file name must survive, as they are part of the name. The
    // expected path is built from the current folder, so the test runs from anywhere.
    const std::string where = (std::filesystem::current_path() / "bank/ answers.txt ").string();
    EXPECT_EQ(relative.path(), where);
    EXPECT_EQ(std::string(relative.what()), "File access denied\n" + where);

    // An empty name names nothing: the message alone, as before.
    const InOutError none(IoCode::FileNotFound, "");
    // With no path there is no second line either, not even an empty one.
    EXPECT_STREQ(none.what(), "File not found");
    EXPECT_TRUE(none.path().empty());
    EXPECT_STREQ(InOutError::FromErrno(ENOSPC, "/dev/full").what(), "Disk full\n/dev/full");
}

// Every file the program opens names itself in its errors: tavelin.ini, the bank files (read by
// TextReader), the results log and the pending records (written by TextAppender).
TEST(InOutError, FileErrorsNameTheFileTried)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path();
    const std::string missing = dir.File("missing.txt");
    // The fourth line is the question count. "12abc" starts with digits but must be refused as a
    // whole, not read as 12.
    const std::string badIni = dir.Write("tavelin.ini", "q\r\na\r\nr\r\n12abc\r\n");
    struct Row {
        const char *what;
        // Must end in an InOutError: returning normally is reported as a failure, and another
        // exception type would leave the loop.
        std::function<void()> action;
        IoCode code;
        std::string path;
    };
    // The lambdas hold references to the locals above, so the rows must not outlive them. Without
    // CreateIfMissing an appender refuses a missing log. /dev/full opens normally, and the error
    // comes from Append.
    const Row rows[] = {
        {"read a missing file", [&] { TextReader reader(missing); }, IoCode::FileNotFound, missing},
        {"read a folder", [&] { TextReader reader(folder); }, IoCode::AccessDenied, folder},
        {"configuration count",
         [&] {
             Configuration configuration;
             ReadConfigurationFile(badIni, configuration);
         },
         IoCode::InvalidNumericInput, badIni},
        {"append to a missing log", [&] { TextAppender log(missing); }, IoCode::FileNotFound,
         missing},
        {"append to a folder", [&] { TextAppender log(folder); }, IoCode::AccessDenied, folder},
        {"create in a missing folder",
         [&] {
             // CreateIfMissing makes the file but not its folder, so the missing "none" still
             // gives FileNotFound.
             TextAppender log(dir.File("none/pending.log"),
                              TextAppender::Creation::CreateIfMissing);
         },
         IoCode::FileNotFound, dir.File("none/pending.log")},
        {"append to a full disk", [] { TextAppender("/dev/full").Append("x\r\n"); },
         IoCode::DiskFull, "/dev/full"},
    };
    for (const Row &row : rows) {
        try {
            row.action();
            // Records the failure and goes on, so the remaining rows still run.
            ADD_FAILURE() << row.what << ": no error";
        } catch (const InOutError &error) {
            EXPECT_EQ(error.code(), int(row.code)) << row.what;
            EXPECT_EQ(error.path(), row.path) << row.what;
            // The text is put together from the row's code and path, so what() has to agree with
            // both accessors.
            EXPECT_EQ(std::string(error.what()),
                      InOutError::MessageFor(int(row.code)) + "\n" + row.path)
                << row.what;
        }
    }
}

} // namespace
} // namespace tavelin
