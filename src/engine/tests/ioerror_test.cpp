#include "ioerror.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(InOutError, MessagesByCode)
{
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

} // namespace
} // namespace tavelin
