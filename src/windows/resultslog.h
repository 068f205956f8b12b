#pragma once

#include "clock.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace tavelin {

// What one test leaves in the results log. Texts are Windows-1251 bytes.
struct ResultEntry {
    std::string Name;
    std::string ClassBand;
    std::string ThirdField;
    std::int32_t QuestionCount = 0;
    std::int32_t Score = 0;
};

// The local date and time of `when` in the regional formats (the LC_TIME locale's date and time
// representations), as Windows-1251 text.
std::string FormatLocalDate(std::time_t when);
std::string FormatLocalTime(std::time_t when);

// The eight lines of a record, each ended with CR LF. The clock is read twice: for the date,
// then for the time.
std::string ResultRecord(const ResultEntry &entry, Clock &clock);

// Appends the record to the results log at `fileSystemPath`, which must exist. Raises
// InOutError when the log cannot be opened or written; the log then holds no part of the record.
void AppendResultRecord(const std::string &fileSystemPath, const ResultEntry &entry, Clock &clock);

} // namespace tavelin
