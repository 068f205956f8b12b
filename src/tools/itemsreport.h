#pragma once

#include "itemstatistics.h"
#include "notelist.h"
#include "tablewriter.h"
#include "translation.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// Reads per-answer logs a line at a time into `statistics`; a line that is not of the format
// (damaged, cut, of another version) is noted with its log and number and left out. Raises
// ToolError when a log cannot be read.
void ReadAnswersLogs(const std::vector<std::string> &logs, ItemStatistics &statistics,
                     NoteList &notes);

// A question's flags as the table and the page say them, in the reader's language: "probably a
// wrong answer key; too easy for tier 1".
std::string FlagsText(const std::vector<ItemStatistics::FlagAt> &flags);

// The statistics as a table, one row per question of each bank version, headed in the reader's
// language.
void WriteItemsTable(const std::vector<ItemStatistics::Row> &rows, TableWriter &table);

// The statistics as a web page (UTF-8): per bank version a chart of the share right per question
// (inline SVG) and the table. Beyond kPageRows questions the page shows the flagged ones only.
void WriteItemsPage(const ItemStatistics &statistics, const std::vector<ItemStatistics::Row> &rows,
                    const std::vector<std::string> &logs, std::string_view title,
                    const NoteList &notes, std::ostream &out);
inline constexpr std::size_t kPageRows = 5000;
// The page's title when the teacher gives none; the page shows it translated, any other title as
// it is.
inline constexpr std::string_view kItemsTitle = i18n::N_("Question statistics");

struct ItemsOptions {
    std::vector<std::string> logs;
    std::optional<std::string> questionFile;
    std::optional<std::string> answerList;
    std::optional<std::string> configuration; // tavelin.ini naming both
    bool html = false;
    std::string title = std::string(kItemsTitle);
    std::optional<std::string> output;
    TableFormat format = TableFormat::Csv;
    ByteOrderMark bom = ByteOrderMark::Write;
    DecimalMark mark = DecimalMark::Point;
};

// `tavelin-results --items LOG...`: returns the exit code.
int RunItems(const ItemsOptions &options, std::ostream &out, std::ostream &err);

} // namespace tavelin::tools
