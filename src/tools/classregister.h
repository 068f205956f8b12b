#pragma once

#include "marks.h"
#include "recorddate.h"
#include "resultrecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavelin::tools {

// One pupil's line of a class register: the latest of the pupil's tests, with its mark.
struct RegisterRow {
    std::string Class;               // Windows-1251, the class as first typed ("ЮГП")
    std::string Name;                // Windows-1251, as the latest test has it
    std::string Date;                // Windows-1251, as the log has it
    std::optional<CalendarDate> Day; // the date read, when it can be
    std::int32_t Score = 0;
    std::int64_t Best = 0; // the best possible score; 0 when the class band is none
    std::optional<int> Mark;
    std::size_t Tests = 0; // how many tests of the pupil's the records hold

    // The score as a share of the best possible one in whole percent, rounded half up; nothing
    // when the best is not known.
    std::optional<std::int64_t> SharePercent() const;
};

// A class the records hold: how it was first typed and the key it is told apart by (ClassKey).
struct RegisterClass {
    std::string Shown; // Windows-1251
    std::string Key;
};

// The classes the records hold, in the order of their numbers ("7а" before "11б"); "7а", "7 А"
// and "7A" (a Latin A) are one class.
std::vector<RegisterClass> RegisterClasses(const std::vector<ResultRecord> &records);

// The class register of `records`, given in the log's order (oldest first): one row per pupil
// per class (ClassKey), the pupil known by the name, told apart as the rows are sorted (case and
// Ё aside, blanks between the words as one). A pupil who took the test more than once is shown
// with the latest test, by its date and time, or the later in the log where they cannot be read;
// `Tests` counts them all. Sorted by class, then by surname (the name's first word), then by the
// rest of the name. `classKey`, when given, keeps that class alone.
std::vector<RegisterRow> ClassRegister(const std::vector<ResultRecord> &records,
                                       const MarkThresholds &thresholds,
                                       const std::optional<std::string> &classKey = {});

// The register as a table for spreadsheet programs, as tavelin-results writes its tables by
// default: CSV with commas in UTF-8 with a byte order mark, texts that look like formulas
// defused, the decimal point; one row of headings in the reader's language, then a row per pupil.
void WriteRegisterCsv(const std::vector<RegisterRow> &rows, std::ostream &out);

// The register as an Excel workbook (.xlsx) at `path`: a bold row of headings, then a row per
// pupil with the numbers as numbers, the date as a date cell (dd.mm.yyyy) where it can be read,
// the share as a percentage; texts stay texts, never formulas. The file is replaced only once the
// workbook is whole (ReplacingFile). Raises ToolError naming the file and the reason.
void WriteRegisterWorkbook(const std::vector<RegisterRow> &rows, const std::string &path);

} // namespace tavelin::tools
