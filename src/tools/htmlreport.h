#pragma once

#include "resultrecord.h"
#include "translation.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tavelin::tools {

// The results of one or more logs as one HTML page in the reader's language that needs nothing
// else to be read or printed: per class band and question count the figures of the scores, their
// shares of the best possible score and a histogram (inline SVG), then the table of every test and
// the records that were skipped. Texts from the logs are escaped, so none of them becomes markup.
class HtmlReport {
public:
    // Beyond this many tests the page leaves out the table of tests and says so: a page of a
    // million rows helps no one and would hold every record in memory.
    static constexpr std::size_t kTableLimit = 20000;
    // The skipped records and lines listed on the page; the rest are only counted.
    static constexpr std::size_t kNotesShown = 1000;

    // The title when the teacher gives none; the page shows it translated.
    static constexpr std::string_view kDefaultTitle = i18n::N_("Test results");

    // `logNames`: how the page names each log (a path, UTF-8 or Windows-1251 bytes); the header
    // gives it as it is, the tables by its file name (its whole name where two logs share one).
    // `title`: the page's title and heading, UTF-8 or Windows-1251; escaped. kDefaultTitle, as
    // the command line hands it on when no title was given, is translated, any other title not.
    explicit HtmlReport(std::vector<std::string> logNames, std::string_view title = kDefaultTitle);

    // A record of log `log` (an index into the names), in the log's order.
    void Add(std::size_t log, const ResultRecord &record);
    // A record or lines the reader skipped in log `log`.
    void AddNote(std::size_t log, const ResultsLogNote &note);

    void Write(std::ostream &out) const;

    // The figures of one class band and question count, as the page shows them.
    struct Figures {
        std::string classBand; // Windows-1251, as the log has it
        std::int32_t questionCount = 0;
        std::uint64_t tests = 0;
        std::int32_t lowest = 0;
        std::int64_t twiceMedian = 0;
        std::int64_t sum = 0;
        std::int32_t highest = 0;
        std::int64_t best = 0; // 0 for a class band the program does not know
        std::map<std::int32_t, std::uint64_t> counts; // tests per score
    };
    // The class bands "6-7", "8-9", "10-11" first, then any other by name; within a band by
    // question count.
    std::vector<Figures> Groups() const;

private:
    struct Row {
        std::size_t log = 0;
        ResultRecord record;
    };
    struct Note {
        std::size_t log = 0;
        ResultsLogNote note;
    };
    using GroupKey = std::tuple<int, std::string, std::int32_t>;

    void WriteGroup(std::ostream &out, const Figures &group, std::size_t index) const;
    void WriteTable(std::ostream &out) const;
    void WriteNotes(std::ostream &out) const;

    std::vector<std::string> m_logNames; // UTF-8
    std::vector<std::string> m_logShort; // UTF-8, as the tables name the logs
    std::string m_title;                 // UTF-8
    std::map<GroupKey, Figures> m_groups;
    std::uint64_t m_tests = 0;
    std::vector<Row> m_rows; // emptied once there are more than kTableLimit
    std::vector<Note> m_notes;
    std::uint64_t m_noteCount = 0;
};

// Text for an HTML page: & < > " ' as character references, control characters as U+FFFD.
// Windows-1251 bytes are read as such; `Utf8` takes text that is UTF-8 already.
std::string HtmlText(std::string_view cp1251);
std::string HtmlTextUtf8(std::string_view utf8);

// A number as the page writes it: the decimal comma, one digit after it ("7,5"), whatever the
// locale.
std::string DecimalText(double value);

// The language the pages are written in, as <html lang> names it: "ru" where the texts come from
// the Russian catalogue, "en" for the English originals.
std::string PageLanguage();

// `tavelin-results LOG... --html [--title TEXT] [-o FILE]`: reads the logs and writes the page,
// which names them by their absolute paths, to FILE or `out`; what was skipped is also reported
// on `err`. Returns the exit code.
int RunHtmlReport(const std::vector<std::string> &logs, const std::optional<std::string> &output,
                  std::ostream &out, std::ostream &err,
                  std::string_view title = HtmlReport::kDefaultTitle);

} // namespace tavelin::tools
