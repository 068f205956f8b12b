#include "recorddate.h"

#include <array>
#include <charconv>
#include <chrono>
#include <tuple>
#include <utility>

namespace tavelin {
namespace {

std::string_view Trimmed(std::string_view text)
{
    // A no-break space (0xA0 in Windows-1251) is a blank too.
    constexpr std::string_view kBlanks = " \t\xA0";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Up to `count` numbers of one to four digits, each after the first set off by `separator`; the
// whole text must be used.
template<std::size_t count>
std::optional<std::array<int, count>> Numbers(std::string_view text, char separator)
{
    std::array<int, count> numbers{};
    const char *at = text.data();
    const char *end = text.data() + text.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (at == end || *at != separator)
                return std::nullopt;
            ++at;
        }
        const char *from = at;
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || next - from > 4 || *from == '-' || *from == '+')
            return std::nullopt;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return numbers;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<CalendarDate> Checked(int year, int month, int day, std::size_t yearDigits)
{
    if (yearDigits <= 2)
        year += 2000;
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kDays[static_cast<std::size_t>(month - 1)] ||
        (month == 2 && day == 29 && !IsLeapYear(year)))
        return std::nullopt;
    return CalendarDate{year, month, day};
}

std::size_t LastPartLength(std::string_view text, char separator)
{
    return text.size() - text.rfind(separator) - 1;
}

} // namespace

std::optional<CalendarDate> ParseRecordDate(std::string_view text)
{
    text = Trimmed(text);
    // The Russian short format may end in "г." (год), with or without a blank before it.
    if (text.ends_with("\xE3.")) {
        text = Trimmed(text.substr(0, text.size() - 2));
    } else if (text.ends_with('.')) {
        text.remove_suffix(1);
    }
    const std::size_t cut = text.find_first_of(".-/");
    if (cut == std::string_view::npos)
        return std::nullopt;
    const char separator = text[cut];
    const auto numbers = Numbers<3>(text, separator);
    if (!numbers)
        return std::nullopt;
    const auto [first, second, third] = *numbers;
    const std::size_t lastDigits = LastPartLength(text, separator);
    if (cut == 4) {
        // The year first: "2026-12-15", "2026.12.15"; never with slashes.
        if (separator == '/')
            return std::nullopt;
        return Checked(first, second, third, 4);
    }
    if (cut > 2 || text.find(separator, cut + 1) - cut - 1 > 2 ||
        (lastDigits != 2 && lastDigits != 4))
        return std::nullopt;
    // Month first with slashes, as the plain and the American locales write it, unless the first
    // cannot be a month: then the day comes first, as in the British locale.
    if (separator == '/' && first <= 12)
        return Checked(third, first, second, lastDigits);
    return Checked(third, second, first, lastDigits);
}

std::optional<std::int32_t> RecordDay(std::string_view text)
{
    const std::optional<CalendarDate> date = ParseRecordDate(text);
    if (!date)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(date->Year),
                                          std::chrono::month(static_cast<unsigned>(date->Month)),
                                          std::chrono::day(static_cast<unsigned>(date->Day))};
    return static_cast<std::int32_t>(std::chrono::sys_days(day).time_since_epoch().count());
}

std::optional<int> ParseRecordTime(std::string_view text)
{
    text = Trimmed(text);
    int shift = -1; // none: a 24-hour clock
    for (const auto &[suffix, hours] : {std::pair{"AM", 0}, std::pair{"PM", 12}}) {
        const std::string_view ending = suffix;
        if (text.size() > ending.size() && text.ends_with(ending)) {
            shift = hours;
            text = Trimmed(text.substr(0, text.size() - ending.size()));
        }
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (const auto full = Numbers<3>(text, ':')) {
        std::tie(hour, minute, second) = std::tuple((*full)[0], (*full)[1], (*full)[2]);
    } else if (const auto clock = Numbers<2>(text, ':')) {
        std::tie(hour, minute) = std::tuple((*clock)[0], (*clock)[1]);
    } else {
        return std::nullopt;
    }
    if (shift >= 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + shift;
    }
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return (hour * 60 + minute) * 60 + second;
}

} // namespace tavelin
