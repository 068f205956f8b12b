#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin::tools {

// The day of a record's date, as days from 1 January 1970. The date is text as the pupils'
// computers wrote it, in their regional short format (Windows-1251 bytes, digits and separators
// in practice):
//
//   15.12.2026, 15.12.26, 15-12-2026   day, month, year
//   2026-12-15, 2026.12.15             year, month, day (the year's four digits come first)
//   12/15/2026, 12/15/26               month, day, year: the system's default; a first number
//                                      above 12 can only be a day (15/12/2026, the British way)
//
// Blanks around the date and a closing "г." or "." are allowed. A two-digit year is in 2000 to
// 2099. Nothing for a text that is no date of these kinds, or a day the calendar does not have.
std::optional<std::int32_t> RecordDay(std::string_view date);

} // namespace tavelin::tools
