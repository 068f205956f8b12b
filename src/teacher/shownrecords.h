#pragma once

#include "marks.h"
#include "resultrecord.h"

#include <QString>

#include <vector>

namespace tavelin::teacher {

// The tests the class page shows: those of the dates chosen, newest first, with the marks'
// thresholds of the class folder. The chart, the exports and the printed page take these, so
// that what is printed is what the teacher sees.
struct ShownRecords {
    std::vector<ResultRecord> records;
    tools::MarkThresholds thresholds;
    // The dates chosen, as the page words them ("15.12.2026", "15.12.2026 - 16.12.2026"), for
    // titles; UTF-8.
    QString dates;
};

} // namespace tavelin::teacher
