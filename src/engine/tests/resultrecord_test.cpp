#include "resultrecord.h"
#include "scriptedclock.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <string_view>

namespace tavelin {
namespace {

using testsupport::ScriptedClock;
using testsupport::ZoneScope;

// A record and the bytes the results log holds for it: Windows-1251 labels, the texts byte for
// byte, decimal counts, CR LF after every line and 46 dashes to close.
struct RecordBytes {
    const char *name;
    ResultRecord record;
    std::string_view bytes;
};

void PrintTo(const RecordBytes &row, std::ostream *out)
{
    *out << row.name;
}

class ResultRecordLayout : public testing::TestWithParam<RecordBytes> {};

TEST_P(ResultRecordLayout, WrittenByteForByte)
{
    EXPECT_EQ(ResultRecordLines(GetParam().record), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ResultRecordLayout,
    testing::Values(
        RecordBytes{
            "Full",
            {"11/14/23", "23:59:59", "  \xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0 ", "10-11",
             "\xB9 5 \xAB\xC1\xBB", 10, 17},
            "\xC4\xE0\xF2\xE0  : 11/14/23\r\n"
            "\xC2\xF0\xE5\xEC\xFF : 23:59:59\r\n"
            "\xD4.\xC8.\xCE.:   \xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0 \r\n"
            "\xCA\xEB\xE0\xF1\xF1 : 10-11\r\n"
            "\xDE\xC3\xCF   : \xB9 5 \xAB\xC1\xBB\r\n"
            "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2: 10\r\n"
            "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : 17\r\n"
            "----------------------------------------------\r\n"},
        RecordBytes{
            "Empty",
            {},
            "\xC4\xE0\xF2\xE0  : \r\n"
            "\xC2\xF0\xE5\xEC\xFF : \r\n"
            "\xD4.\xC8.\xCE.: \r\n"
            "\xCA\xEB\xE0\xF1\xF1 : \r\n"
            "\xDE\xC3\xCF   : \r\n"
            "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2: 0\r\n"
            "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : 0\r\n"
            "----------------------------------------------\r\n"},
        // Counts at the ends of their range, the sign written as the log's reader takes it.
        RecordBytes{"CountsAtTheirLimits",
                    {"01/02/03", "04:05:06", "A", "1-4", "-", INT32_MAX, INT32_MIN},
                    "\xC4\xE0\xF2\xE0  : 01/02/03\r\n"
                    "\xC2\xF0\xE5\xEC\xFF : 04:05:06\r\n"
                    "\xD4.\xC8.\xCE.: A\r\n"
                    "\xCA\xEB\xE0\xF1\xF1 : 1-4\r\n"
                    "\xDE\xC3\xCF   : -\r\n"
                    "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2: "
                    "2147483647\r\n"
                    "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : -2147483648\r\n"
                    "----------------------------------------------\r\n"}),
    [](const testing::TestParamInfo<RecordBytes> &info) { return std::string(info.param.name); });

// The date comes from the first reading of the clock and the time from the second, in the
// C locale's representations (mm/dd/yy, HH:MM:SS): a test ending at midnight may show the old
// day with the new time, never a moment that was not.
TEST(ResultRecordClock, DateFromTheFirstReadingTimeFromTheSecond)
{
    const ZoneScope utc("UTC0");
    ScriptedClock clock{1700006399, 1700006400}; // 2023-11-14 23:59:59, then midnight
    ResultRecord entry;
    entry.Name = "X";
    EXPECT_EQ(ResultRecordText(entry, clock),
              "\xC4\xE0\xF2\xE0  : 11/14/23\r\n"
              "\xC2\xF0\xE5\xEC\xFF : 00:00:00\r\n"
              "\xD4.\xC8.\xCE.: X\r\n"
              "\xCA\xEB\xE0\xF1\xF1 : \r\n"
              "\xDE\xC3\xCF   : \r\n"
              "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2: 0\r\n"
              "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : 0\r\n"
              "----------------------------------------------\r\n");
    EXPECT_EQ(clock.reads(), 2);
}

} // namespace
} // namespace tavelin
