/*
 * Writes exact byte strings to temporary files and compares what TextReader makes of them: lines,
 * integers, error codes and end-of-text answers. A CR or CR LF ends a line, a lone LF is ordinary
 * text and Ctrl-Z ends the text. Table rows each get a fresh reader, since a reader keeps its
 * position between calls. The later tests feed the same bytes through other kinds of source and
 * read a file that grows while open.
 */
#include "ioerror.h"
#include "tempdir.h"
#include "textreader.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace tavelin {
namespace {

using testsupport::TempDir;

// Asks for a fixed number of lines instead of stopping at AtEnd, so the result also shows that
// ReadLine past the end gives an empty string: "a\rb" read for 3 lines gives "a", "b" and "".
std::vector<std::string> ReadAllLines(const std::string &bytes, int lines)
{
    TempDir dir;
    TextReader reader(dir.Write("f.txt", bytes));
    std::vector<std::string> out;
    for (int i = 0; i < lines; ++i)
        out.push_back(reader.ReadLine());
    return out;
}

TEST(TextReader, LineEnds)
{
    using Lines = std::vector<std::string>;
    struct Row {
        const char *name;
        std::string bytes;
        Lines expected;
    };
    // A CR takes a directly following LF with it: in "a\r\r\nb" the first CR ends "a" and the CR
    // LF ends an empty line, while in "a\n\rb" the LF comes first and stays in the text. The
    // explicit lengths keep a NUL inside the string, and "\x1A" is split from "c" because C++
    // would read the c as another hex digit.
    const Row rows[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b", ""}},
        {"lone cr", "a\rb", {"a", "b", ""}},
        {"lone lf is text", "a\nb\r\nc", {"a\nb", "c", ""}},
        {"lf cr", "a\n\rb", {"a\n", "b", ""}},
        {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
        {"ctrl-z ends the text",
         std::string("ab\x1A"
                     "c\r\nd",
                     7),
         {"ab", "", ""}},
        {"ctrl-z at line start", std::string("a\r\n\x1A\r\nb", 7), {"a", "", ""}},
        {"nul is text", std::string("a\0b\r\n", 5), {std::string("a\0b", 3), "", ""}},
        {"empty file", "", {"", "", ""}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ReadAllLines(row.bytes, 3), row.expected) << row.name;
}

TEST(TextReader, LongLinesAcrossBufferBoundaries)
{
    // Longer than the read buffer, with the CR and its LF split across two reads.
    const std::string longLine(256 * 1024 - 1, 'x');
    // With 262143 x's the CR is the last byte of the first 256 KiB and its LF the first byte after
    // it, so a reader that forgot the CR between reads would report an extra empty line. The
    // closing "z" has no line end and must still come back.
    const auto lines = ReadAllLines(longLine + "\r\n" + std::string(70000, 'y') + "\r\nz", 3);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], std::string(70000, 'y'));
    EXPECT_EQ(lines[2], "z");
}

TEST(TextReader, Integers)
{
    struct Row {
        const char *name;
        std::string bytes;
        bool valid;
        std::int32_t value;
    };
    // A token must be a number as a whole: "12," and "12abc" fail rather than yield 12, and "$" is
    // a hex sign only in front, so "00$5" fails. Leading zeros don't count towards overflow,
    // however many there are. Blank input up to the end of the file is valid and gives 0.
    const Row rows[] = {
        {"plain", "12", true, 12},
        {"leading control bytes and line ends",
         "\r\n\t \x01"
         "42 rest",
         true, 42},
        {"plus", "+7", true, 7},
        {"minus", "-7", true, -7},
        {"hex", "$0A", true, 10},
        {"hex upper", "$7FFFFFFF", true, 2147483647},
        {"lowest", "-2147483648", true, -2147483647 - 1},
        {"above range", "2147483648", false, 0},
        {"hex above range", "$80000000", false, 0},
        {"trailing comma", "12,", false, 0},
        {"letters after digits", "12abc", false, 0},
        {"sign alone", "-", false, 0},
        {"dollar alone", "$", false, 0},
        {"end of file", "   \r\n ", true, 0},
        {"stops at ctrl-z",
         "1\x1A"
         "2",
         true, 1},
        {"very long token", std::string(1000, '1'), false, 0},
        {"long run of leading zeros", std::string(100, '0') + "12", true, 12},
        {"long run of zeros", std::string(100, '0'), true, 0},
        {"signed with leading zeros", "-" + std::string(100, '0') + "7", true, -7},
        {"hex with leading zeros", "$" + std::string(100, '0') + "FF", true, 255},
        {"zeros then dollar", "00$5", false, 0},
        {"zeros then long number", std::string(70, '0') + std::string(70, '1'), false, 0},
    };
    TempDir dir;
    for (const auto &row : rows) {
        TextReader reader(dir.Write("n.txt", row.bytes));
        // No row expects -99, so a valid row passes only if ReadInteger stored its result, the 0
        // at end of file included. After a failure the value is left unchecked.
        std::int32_t value = -99;
        EXPECT_EQ(reader.ReadInteger(value), row.valid) << row.name;
        if (row.valid) {
            EXPECT_EQ(value, row.value) << row.name;
        }
    }
}

TEST(TextReader, SkipLineAfterAnInteger)
{
    TempDir dir;
    TextReader reader(dir.Write("n.txt", "5 and words\r\nnext\r\n"));
    std::int32_t value = 0;
    ASSERT_TRUE(reader.ReadInteger(value));
    // ReadInteger has left the reader behind the 5; this drops " and words" together with its CR
    // LF. The CR LF after "next" starts no further line, so AtEnd holds after it.
    reader.SkipLine();
    EXPECT_EQ(reader.ReadLine(), "next");
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReader, OpenFailures)
{
    TempDir dir;
    // Turns the constructor's exception into its code, with 0 for a file that opened. A path that
    // leads to no file gives 2, the empty path included; a directory or an unreadable file gives
    // 5.
    const auto codeOf = [](const std::string &path) {
        try {
            TextReader reader(path);
        } catch (const InOutError &error) {
            return error.code();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(dir.File("missing.txt")), 2);
    EXPECT_EQ(codeOf(""), 2);
    EXPECT_EQ(codeOf(dir.File("no-such-dir/file.txt")), 2);
    EXPECT_EQ(codeOf(dir.path()), 5);
    if (::geteuid() != 0) { // root reads everything
        const std::string locked = dir.Write("locked.txt", "x");
        ::chmod(locked.c_str(), 0);
        EXPECT_EQ(codeOf(locked), 5);
    }
}

// The same bytes read from a path, an open descriptor, memory and a source that hands over one
// byte at a time (every boundary a read boundary) give the same lines, and the same answer to
// whether text follows an end mark and whether the last line had ended.
TEST(TextReader, EverySourceReadsAlike)
{
    struct Row {
        const char *name;
        std::string bytes;
        std::vector<std::string> lines;
        bool textAfterMark;
        bool lastLineEnded;
    };
    // lastLineEnded is also true where there was no line at all, as with a mark first. After a
    // mark, further marks, blanks, tabs, line ends and NULs are padding and don't count as text.
    const Row rows[] = {
        {"no mark", "a\r\nb", {"a", "b"}, false, false},
        {"ends with a line end", "a\r\nb\r\n", {"a", "b"}, false, true},
        {"text after a mark",
         std::string("a\r\n\x1A"
                     "b\r\n",
                     6),
         {"a"},
         true,
         true},
        {"a mark in a line",
         std::string("ab\x1A"
                     "c",
                     4),
         {"ab"},
         true,
         false},
        {"only padding after a mark",
         std::string("a\r\n\x1A\x1A \r\n\t\0", 10),
         {"a"},
         false,
         true},
        {"a mark first",
         std::string("\x1A"
                     "x",
                     2),
         {},
         true,
         true},
        {"a lone LF is text", "a\nb\r\nc", {"a\nb", "c"}, false, false},
    };
    TempDir dir;
    for (const Row &row : rows) {
        const std::string path = dir.Write("f.txt", row.bytes);
        std::string_view left = row.bytes;
        const auto oneByte = [&left](char *into, std::size_t n) -> std::size_t {
            if (left.empty() || n == 0)
                return 0;
            *into = left.front();
            left.remove_prefix(1);
            return 1;
        };
        std::vector<std::unique_ptr<TextReader>> readers;
        readers.push_back(std::make_unique<TextReader>(path));
        readers.push_back(
            std::make_unique<TextReader>(OpenRegularFile(path, OpenFor::Reading).fd, path));
        readers.push_back(std::make_unique<TextReader>(std::string_view(row.bytes), "memory"));
        readers.push_back(std::make_unique<TextReader>(oneByte, "one byte at a time"));
        for (std::size_t i = 0; i < readers.size(); ++i) {
            TextReader &reader = *readers[i];
            std::vector<std::string> lines;
            while (!reader.AtEnd())
                lines.push_back(reader.ReadLine());
            EXPECT_EQ(lines, row.lines) << row.name << ", reader " << i;
            EXPECT_EQ(reader.lastLineEnded(), row.lastLineEnded) << row.name << ", reader " << i;
            EXPECT_EQ(reader.TextAfterEndMark(), row.textAfterMark) << row.name << ", reader " << i;
        }
    }
}

TEST(TextReader, ProgramLines)
{
    EXPECT_EQ(ProgramLines("a\r\nb\rc\nd\r\n"), (std::vector<std::string>{"a", "b", "c\nd"}));
    EXPECT_EQ(ProgramLines(std::string("a\r\n\x1A"
                                       "b",
                                       5)),
              (std::vector<std::string>{"a"}));
    EXPECT_TRUE(ProgramLines("").empty());
}

TEST(TextReader, AFileThatGrowsPastItsLimitIsStopped)
{
    TempDir dir;
    const std::string path = dir.Write("grows.txt", "ab\r\n");
    // The 4 bytes present now are within the limit of 10, so opening succeeds and the limit has to
    // be enforced during reading. The 100 bytes written next hold no line end, so a single
    // ReadLine must run into it.
    TextReader reader(path, 10);
    // Grown after it was opened: the size at opening bounds nothing.
    dir.Write("grows.txt", std::string(100, 'x'));
    try {
        reader.ReadLine();
        FAIL() << "read past the limit";
    } catch (const FileTooLargeError &error) {
        EXPECT_EQ(error.limit(), 10u);
        EXPECT_EQ(error.path(), path);
    }
}

} // namespace
} // namespace tavelin
