/*
 * Turns a date written as text into a count of days. RecordDay trims the text and has ReadNumber
 * take three numbers joined by one kind of separator. The digit counts and the separator then
 * decide which number is the year, the month and the day, and DayOf turns them into the day count,
 * giving nothing for a day such as 30 February.
 */
#include "recorddate.h"

#include <array>
#include <chrono>

namespace tavelin::tools {
namespace {

bool IsBlank(char c)
{
    // \xA0 is the no-break space of Windows-1251.
    return c == ' ' || c == '\t' || c == '\xA0';
}

// A run of digits: its value and how many there were.
struct Number {
    int value = 0;
    std::size_t digits = 0;
};

// Reads up to four digits; more make no part of a date.
bool ReadNumber(std::string_view text, std::size_t &at, Number &number)
{
    number = {};
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // The fifth digit ends the reading with false, so the value stays within 9999 and cannot
        // overflow.
        if (++number.digits > 4)
            return false;
        number.value = number.value * 10 + (text[at] - '0');
        ++at;
    }
    return number.digits > 0;
}

std::optional<std::int32_t> DayOf(int year, int month, int day)
{
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (month < 1 || day < 1 || !date.ok())
        return std::nullopt;
    return static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

} // namespace

std::optional<std::int32_t> RecordDay(std::string_view date)
{
    while (!date.empty() && IsBlank(date.front()))
        date.remove_prefix(1);
    while (!date.empty() && IsBlank(date.back()))
        date.remove_suffix(1);
    // The Russian short format may end in "г." (год), with or without a blank before it.
    if (date.ends_with("\xE3.")) {
        date.remove_suffix(2);
        while (!date.empty() && IsBlank(date.back()))
            date.remove_suffix(1);
    } else if (date.ends_with('.')) {
        date.remove_suffix(1);
    }

    std::array<Number, 3> parts;
    char separator = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at >= date.size())
                return std::nullopt;
            const char c = date[at];
            if (c != '.' && c != '-' && c != '/')
                return std::nullopt;
            // The second separator must match the first, so 15.12-2026 is refused.
            if (separator && c != separator)
                return std::nullopt;
            separator = c;
            ++at;
        }
        if (!ReadNumber(date, at, parts[i]))
            return std::nullopt;
    }
    // Text left after the third number, such as a time of day, makes the whole no date.
    if (at != date.size())
        return std::nullopt;

    auto year = [](const Number &n) -> std::optional<int> {
        if (n.digits == 4)
            return n.value;
        if (n.digits == 2)
            return 2000 + n.value;
        return std::nullopt;
    };
    if (parts[0].digits == 4) {
        if (separator == '/')
            return std::nullopt;
        return DayOf(parts[0].value, parts[1].value, parts[2].value);
    }
    const std::optional<int> y = year(parts[2]);
    if (!y || parts[0].digits > 2 || parts[1].digits > 2)
        return std::nullopt;
    // With slashes, 05/04/2026 is 4 May, while 25/04/2026 falls through to the day-first return
    // below and is 25 April.
    if (separator == '/' && parts[0].value <= 12)
        return DayOf(*y, parts[0].value, parts[1].value);
    return DayOf(*y, parts[1].value, parts[0].value);
}

} // namespace tavelin::tools
