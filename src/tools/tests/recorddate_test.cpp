/*
 * Checks how the date text of a record becomes a day number, or nothing when the text is not an
 * accepted date. One table pairs each text with its expected result, and a small helper computes
 * the expected numbers from the calendar.
 */
#include "recorddate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace tavelin::tools {
namespace {

// Counts days from 1 January 1970, which is day 0; 5 January 2026 is day 20458. The date must be a
// real one, since the conversion would carry 31 April over to 1 May instead of failing.
std::int32_t Day(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    return static_cast<std::int32_t>(
        sys_days(year_month_day{std::chrono::year(year), std::chrono::month(month),
                                std::chrono::day(day)})
            .time_since_epoch()
            .count());
}

TEST(RecordDay, ReadsTheShortFormatsThePupilsComputersWrite)
{
    // The optional keeps "no date" apart from 0, which is a valid day.
    struct Row {
        std::string_view text;
        std::optional<std::int32_t> day;
    };
    // A four-digit first number is read as the year with dots or dashes, but not with slashes.
    const Row rows[] = {
        {"15.12.2026", Day(2026, 12, 15)},
        {"5.1.2026", Day(2026, 1, 5)},
        {"15.12.26", Day(2026, 12, 15)},
        {" 15.12.2026 ", Day(2026, 12, 15)},
        {"15.12.2026 \xE3.", Day(2026, 12, 15)}, // "г." in Windows-1251
        {"15.12.2026\xE3.", Day(2026, 12, 15)},
        {"15.12.2026.", Day(2026, 12, 15)},
        {"15-12-2026", Day(2026, 12, 15)},
        {"2026-12-15", Day(2026, 12, 15)},
        {"2026.12.15", Day(2026, 12, 15)},
        // Slashes: month first, unless the first number can only be a day.
        {"12/15/26", Day(2026, 12, 15)},
        {"12/15/2026", Day(2026, 12, 15)},
        {"03/04/2026", Day(2026, 3, 4)},
        {"15/12/2026", Day(2026, 12, 15)},
        {"29.02.2024", Day(2024, 2, 29)},
        {"01.01.1970", 0},
        // No date.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"29.02.2026", std::nullopt}, // not a leap year
        {"31.04.2026", std::nullopt},
        {"00.01.2026", std::nullopt},
        {"15.13.2026", std::nullopt},
        {"13/13/2026", std::nullopt},
        {"15.12", std::nullopt},
        {"15.12.2026.1", std::nullopt},
        {"15.12-2026", std::nullopt}, // separators differ
        {"15.12.202", std::nullopt},  // a three-digit year
        {"115.12.2026", std::nullopt},
        {"2026/12/15", std::nullopt},
        {"15.12.20261", std::nullopt},
        {"вчера", std::nullopt},
        {"15.12.2026 10:00", std::nullopt},
        {"99999999999999999999.1.2026", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text));
        EXPECT_EQ(RecordDay(row.text), row.day);
    }
}

} // namespace
} // namespace tavelin::tools
