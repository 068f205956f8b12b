#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

// A day of the calendar.
struct CalendarDate {
    int Year = 0;
    int Month = 0; // 1 to 12
    int Day = 0;   // 1 to 31, as the month has it

    auto operator<=>(const CalendarDate &) const = default;
};

// The date of a results record ("Дата"), which the program writes in the regional short format
// of the computer it ran on (Windows-1251 bytes, digits and separators in practice):
//
//   15.12.2026, 15.12.26, 15-12-2026   day, month, year (as Russian has it)
//   2026-12-15, 2026.12.15             year, month, day (the year's four digits come first)
//   12/15/2026, 12/15/26               month, day, year: the C library's plain locale and the
//                                      American one; a first number above 12 can only be a day
//                                      (15/12/2026, the British way)
//
// Blanks around the date and a closing "г." or "." are allowed. A two-digit year is of this
// century. Nothing when the text is none of these or names no day of the calendar.
std::optional<CalendarDate> ParseRecordDate(std::string_view text);

// The same date as a day number, days from 1 January 1970, for comparing and choosing ranges.
std::optional<std::int32_t> RecordDay(std::string_view text);

// The time of day of a record ("Время") in seconds since midnight: "09:15:00", "9:15", with
// " AM" or " PM" after it where the locale writes a 12-hour clock. Nothing when it is none.
std::optional<int> ParseRecordTime(std::string_view text);

} // namespace tavelin
