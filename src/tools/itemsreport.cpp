/*
 * Turns per-answer logs into figures for each question of a bank and writes them as a table or as
 * one HTML page. RunItems drives it: it loads the bank's texts if one is given, feeds every log
 * through ReadAnswersLogs into one ItemStatistics, and asks that for its rows once all logs are
 * in. The rows then go to WriteItemsTable or WriteItemsPage, which share the helpers for
 * percentages, wrong answers and flags, so both show the same figures. Lines that could not be
 * used gather in a NoteList, which is printed after the report and decides the exit code.
 */
#include "itemsreport.h"

#include "configurationfile.h"
#include "fileio.h"
#include "htmlreport.h"
#include "replacingfile.h"
#include "sizelimits.h"
#include "toolerror.h"
#include "translation.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavelin::tools {

using i18n::Format;
using i18n::N_;
using i18n::Tr;
using i18n::Trn;

namespace {

// Every text the teacher reads in the table and on the page, in one place: marked for the
// catalogue here, translated with Tr where shown. The table is translated too: it is a report
// for the teacher's spreadsheet, which no program reads back (the results tables keep the log's
// own labels instead, since they are the log's columns). Section and place are the bank's; a
// tier is the level of difficulty a question was asked at, which the per-answer log's own head
// calls "ярус".
struct ItemTexts {
    static constexpr const char *kBank = N_("Bank");
    static constexpr const char *kSection = N_("Section");
    // TRANSLATORS: a question's number within its section of the bank.
    static constexpr const char *kPlace = N_("Place");
    static constexpr const char *kQuestion = N_("Question");
    // TRANSLATORS: the number of a question's right answer in the answer list.
    static constexpr const char *kKey = N_("Key");
    static constexpr const char *kKeyText = N_("Key text");
    // TRANSLATORS: how many times a question was asked.
    static constexpr const char *kAsked = N_("Asked");
    static constexpr const char *kRight = N_("Right %");
    // TRANSLATORS: %1 is the tier, 1 to 3: how many times the question was asked at that tier.
    static constexpr const char *kTierAsked = N_("Tier %1 asked");
    // Only %1 is a placeholder; the last % stays as the sign, so tier 2 gives "Tier 2 right %".
    // The band heading below works the same way.
    static constexpr const char *kTierRight = N_("Tier %1 right %");
    // TRANSLATORS: %1 is a class band: "6-7", "8-9" or "10-11".
    static constexpr const char *kBandRight = N_("%1 right %");
    static constexpr const char *kDiscrimination = N_("Discrimination");
    static constexpr const char *kMeanSeconds = N_("Mean seconds");
    // TRANSLATORS: how many strong pupils (those who did well on the rest of the test) met the
    // question.
    static constexpr const char *kStrong = N_("Strong pupils");
    static constexpr const char *kWrong = N_("Wrong answers chosen most (times)");
    static constexpr const char *kFlags = N_("Flags");
    // TRANSLATORS: the short heading of the column of section.place numbers ("1.2").
    static constexpr const char *kNumber = N_("No.");
    // The tooltip of the page's "No." heading, since the short word alone does not say that "1.2"
    // means section 1, place 2.
    static constexpr const char *kSectionPlace = N_("section.place in the question file");
    static constexpr const char *kByTier = N_("Right % by tier (answers)");
    static constexpr const char *kByBand = N_("Right % by class band");
    // TRANSLATORS: the heading of a narrow column; the soft hyphen (U+00AD) marks where the word
    // may break. Put one where your word may break, or none.
    static constexpr const char *kDiscriminationShort = N_("Discrim\xC2\xADination");
    // For the page, where the column is narrow; the table uses the longer kMeanSeconds.
    static constexpr const char *kMeanShort = N_("Mean time, s");
    static constexpr const char *kLog = N_("Per-answer log: %1");
    static constexpr const char *kLogs = N_("Per-answer logs: %1");
    static constexpr const char *kChart = N_("Share right per question");
    static constexpr const char *kChartDescription =
        N_("One bar per question asked, labelled section.place: its length is the share of right "
           "answers; flagged questions are drawn in red.");
    // TRANSLATORS: a bar's tooltip: %1 the question (section.place), %2 its share right in per
    // cent, %3 how many times it was asked: "1.2: 17 % of 6".
    static constexpr const char *kBar = N_("%1: %2 % of %3");
    static constexpr const char *kNoTests = N_("No tests in these logs yet.");
    // TRANSLATORS: %1 is the most questions the page lists (5000).
    static constexpr const char *kTooMany =
        N_("This page shows the flagged questions only: there are more than %1. The table "
           "(without --html) has every question.");
    static constexpr const char *kNotKnown =
        N_("Texts are shown for the bank given on the command line or in tavelin.ini only.");
    // The flags, each also for a tier where the statistics give one.
    static constexpr const char *kWrongKey = N_("probably a wrong answer key");
    static constexpr const char *kTooEasy = N_("too easy");
    static constexpr const char *kTooHard = N_("too hard");
    static constexpr const char *kNeverAsked = N_("never asked");
    // FlagsText takes this text or the next one when a flag carries a tier, and the plain "too
    // easy" or "too hard" when it does not.
    static constexpr const char *kTooEasyForTier = N_("too easy for tier %1");
    static constexpr const char *kTooHardForTier = N_("too hard for tier %1");
};

// The share in whole per cent, with halves rounded up in integer arithmetic: adding half the
// divisor before dividing does the rounding. 1 right of 6 gives (200 + 6) / 12 = 17, and 1 of 8,
// exactly 12.5 %, gives (200 + 8) / 16 = 13.
std::string Percent(const ItemStatistics::Share &share)
{
    // A question nobody was asked has no share: the empty text leaves the cell blank, which a
    // reader can tell from a true 0, and the division by zero is avoided.
    if (share.asked == 0)
        return {};
    return std::to_string((share.right * 200 + share.asked) / (2 * share.asked));
}

// With a decimal point whatever the locale; the table writer turns it into the mark asked for.
std::string Fixed(double value, int digits)
{
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    // to_chars writes no terminating null, so the end of the text has to come from the pointer it
    // returns.
    return std::string(text, written.ptr);
}

// Joins the wrong answers in the order given, each as its number, its text if there is one, and
// how often it was chosen: answer 3 "Volga" chosen 5 times and answer 1 without a text chosen
// twice give "3 Volga (5); 1 (2)". The result is plain text, so the page has to escape it.
std::string WrongText(const std::vector<ItemStatistics::WrongAnswer> &wrong)
{
    std::string text;
    for (const auto &answer : wrong) {
        if (!text.empty())
            text += "; ";
        text += std::to_string(answer.answer);
        if (!answer.text.empty())
            text += " " + answer.text;
        text += " (" + std::to_string(answer.times) + ")";
    }
    return text;
}

// Reads one log a chunk at a time and hands each line to `line`.
template<class F> void ForEachLine(const std::string &path, NoteList &notes, F &&line)
{
    RequireRegularInput(path, limits::kAnswersLogBytes);
    // Binary mode keeps the bytes as they are on every platform. Lines are cut at the line feed
    // alone, so those of a CRLF file reach `line` with their carriage return still at the end.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError(path + ": " + SystemReason(errno));
    // Holds the start of a line whose end lies in a later chunk. It is empty whenever a line
    // begins, which is how the loop below knows that a line lies wholly within the current chunk.
    std::string buffer;
    std::vector<char> chunk(1 << 20);
    std::size_t number = 0;
    // Set while the rest of an overlong line is being skipped; it stays set across chunks until
    // the line feed that ends the line.
    bool tooLong = false;
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and sets the stream's fail and end bits although it
        // delivered bytes. The count, not the stream's state, therefore says what there is to
        // process; the read after it delivers 0 and ends the loop.
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        std::size_t from = 0;
        const char *data = chunk.data();
        for (;;) {
            // After a chunk that ends exactly in a line feed, the search covers 0 bytes and finds
            // nothing, so nothing is carried over and the next chunk is read.
            const void *lf = std::memchr(data + from, '\n', got - from);
            if (!lf) {
                if (!tooLong)
                    buffer.append(data + from, got - from);
                break;
            }
            const std::size_t end = static_cast<const char *>(lf) - data;
            // Counted before the length is looked at, so that lines left out keep their number and
            // later notes still point at the right line of the log.
            ++number;
            // The limit applies to the line without its line feed, and a line of exactly that many
            // bytes still passes. The sum is tested before anything is appended, so a piece that
            // would exceed the limit is not copied first.
            if (tooLong || buffer.size() + (end - from) > limits::kAnswersLogLineBytes) {
                // TRANSLATORS: %1 is a per-answer log, %2 a line number in it.
                notes.Add(Format(Trn("%1, line %2: longer than %n byte; left out",
                                     "%1, line %2: longer than %n bytes; left out",
                                     limits::kAnswersLogLineBytes),
                                 path, number));
            } else if (buffer.empty()) {
                // The common case: the line is passed as a view straight into the chunk, without a
                // copy. The view holds only during the call, since the next read overwrites the
                // chunk; the same goes for the buffer in the branch below. A callback that wants
                // to keep text must copy it.
                line(std::string_view(data + from, end - from), number);
            } else {
                buffer.append(data + from, end - from);
                line(std::string_view(buffer), number);
            }
            buffer.clear();
            tooLong = false;
            from = end + 1;
        }
        // Keeps memory bounded for a file without line feeds: the buffer can grow to the limit
        // plus one chunk at most before its contents are dropped and the rest of the line is
        // skipped.
        if (buffer.size() > limits::kAnswersLogLineBytes) {
            tooLong = true;
            buffer.clear();
        }
    }
    // Reaching the end of the file does not set the bad bit, so this catches real read errors
    // only. It stands before the last line is handed on, so that a line cut short by such an error
    // is not taken for a complete one.
    if (in.bad())
        throw ToolError(Format(Tr("%1: cannot be read"), path));
    // A last line without a line feed is still in the buffer when the loop ends; it is handed on
    // here under the next number.
    if (!buffer.empty() || tooLong)
        line(std::string_view(buffer), ++number);
}

} // namespace

// Joins the flags with "; " in the order given: a wrong key followed by too hard at tier 1 reads
// "probably a wrong answer key; too hard for tier 1". Without a tier, a flag speaks of the
// question as a whole; the tier is looked at only for the too easy and too hard flags. The text is
// translated but not escaped for HTML.
std::string FlagsText(const std::vector<ItemStatistics::FlagAt> &flags)
{
    using T = ItemTexts;
    std::string text;
    for (const ItemStatistics::FlagAt &at : flags) {
        if (!text.empty())
            text += "; ";
        switch (at.flag) {
        case ItemStatistics::Flag::WrongKey:
            text += Tr(T::kWrongKey);
            break;
        case ItemStatistics::Flag::TooEasy:
            text += at.tier ? Format(Tr(T::kTooEasyForTier), at.tier) : Tr(T::kTooEasy);
            break;
        case ItemStatistics::Flag::TooHard:
            text += at.tier ? Format(Tr(T::kTooHardForTier), at.tier) : Tr(T::kTooHard);
            break;
        case ItemStatistics::Flag::NeverAsked:
            text += Tr(T::kNeverAsked);
            break;
        }
    }
    return text;
}

// Adds the entries of all logs to the same statistics, so several logs count as one body of
// answers. A line that does not parse costs only itself and a note, while a log that cannot be
// read ends the run with a ToolError.
void ReadAnswersLogs(const std::vector<std::string> &logs, ItemStatistics &statistics,
                     NoteList &notes)
{
    // Declared outside the loops so that one entry and one reason text serve every line; the
    // callback captures them by reference.
    AnswersLogEntry entry;
    std::string why;
    for (const std::string &path : logs) {
        ForEachLine(path, notes, [&](std::string_view line, std::size_t number) {
            // Blank lines are passed over without a note. In a CRLF log such a line arrives as a
            // lone carriage return.
            if (line.empty() || line == "\r")
                return;
            if (ParseAnswersLogLine(line, entry, why)) {
                statistics.Add(entry);
                return;
            }
            // A head line is no mistake, wherever it stands in the log, so it gets no note. It is
            // recognised by the parser's exact wording: if that text changes there and not here,
            // each head line is reported and the exit code turns to Problems.
            if (why != "a head line")
                // TRANSLATORS: %1 is a per-answer log, %2 a line number in it, %3 what is wrong
                // with the line (in English).
                notes.Add(Format(Tr("%1, line %2: %3; left out"), path, number, why));
        });
    }
}

// Writes a heading row of 22 columns and then one row per question. Headings and cells are matched
// by position alone, so a column added, moved or removed in one part needs the same change in the
// other.
void WriteItemsTable(const std::vector<ItemStatistics::Row> &rows, TableWriter &table)
{
    using T = ItemTexts;
    for (const char *heading : {T::kBank, T::kSection, T::kPlace, T::kQuestion, T::kKey,
                                T::kKeyText, T::kAsked, T::kRight})
        table.AddUtf8(Tr(heading));
    // The headings are fixed at three tiers with two columns each, whereas the cells below come
    // from a loop over row.tiers; that must hold exactly tiers 1 to 3, in this order, or the later
    // columns shift.
    for (int t = 1; t <= 3; ++t) {
        table.AddUtf8(Format(Tr(T::kTierAsked), t));
        table.AddUtf8(Format(Tr(T::kTierRight), t));
    }
    // The order of the bands has to be that of row.bands, which is written without any names.
    for (const char *band : {"6-7", "8-9", "10-11"})
        table.AddUtf8(Format(Tr(T::kBandRight), band));
    for (const char *heading :
         {T::kDiscrimination, T::kMeanSeconds, T::kStrong, T::kWrong, T::kFlags})
        table.AddUtf8(Tr(heading));
    table.EndRow();
    for (const auto &row : rows) {
        table.AddUtf8(row.fingerprint);
        table.AddNumber(row.section);
        table.AddNumber(row.place);
        table.AddUtf8(row.text);
        // A key of 0 stands for no known key and leaves the cell empty instead of showing an
        // answer number that does not exist.
        table.AddNumber(row.key ? std::to_string(row.key) : std::string());
        table.AddUtf8(row.keyText);
        table.AddNumber(static_cast<std::int64_t>(row.overall.asked));
        table.AddNumber(Percent(row.overall));
        for (const auto &tier : row.tiers) {
            table.AddNumber(static_cast<std::int64_t>(tier.asked));
            table.AddNumber(Percent(tier));
        }
        for (const auto &band : row.bands)
            table.AddNumber(Percent(band));
        // Figures the statistics could not give are written as empty cells, not as 0, which would
        // read as a measured value.
        table.AddNumber(row.discrimination ? Fixed(*row.discrimination, 2) : std::string());
        table.AddNumber(row.meanSeconds ? Fixed(*row.meanSeconds, 1) : std::string());
        table.AddNumber(static_cast<std::int64_t>(row.strong));
        table.AddUtf8(WrongText(row.wrong));
        table.AddUtf8(FlagsText(row.flags));
        table.EndRow();
    }
    table.Flush();
}

namespace {

// Goes into the page itself, which loads nothing from outside. The class names are those
// WriteChart and WriteItemsPage put on their elements, so a rename has to be made in both places.
// When printed, the table's head is repeated on each sheet and rows are kept from splitting across
// two.
constexpr std::string_view kPageStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #000;
  background: #fff; margin: 2em auto; max-width: 70em; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.6em; } h2 { font-size: 1.3em; border-bottom: 2px solid #000; margin-top: 2em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; font-size: 0.85em; width: 100%; }
th, td { border: 1px solid #444; padding: 0.2em 0.4em; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #e6e6e6; text-align: left; overflow-wrap: normal; }
thead tr + tr th { white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tr.flagged td { background: #fde8e8; }
td.flags { font-weight: bold; }
svg.items { max-width: 100%; height: auto; }
svg.items text { font-family: inherit; font-size: 11px; fill: #000; }
svg.items .bar { fill: #6a8caf; } svg.items .bar.flagged { fill: #c0392b; }
svg.items .grid { stroke: #bbb; stroke-width: 1; stroke-dasharray: 3 3; }
svg.items .axis { stroke: #000; stroke-width: 1.5; }
p.note { border-left: 4px solid #000; padding-left: 0.6em; }
@page { size: A4 landscape; margin: 12mm; }
@media print { body { margin: 0; max-width: none; font-size: 9pt; }
  thead { display: table-header-group; } tr { break-inside: avoid; } }
)";

// Bounds the height of one chart: 400 bars of 15 units make a drawing 24 + 6000 + 10 = 6034 units
// high.
constexpr std::size_t kChartBars = 400;

// Draws one bank version as inline SVG, with a horizontal bar for each question that was asked, in
// the order of the rows. The rows come unfiltered, so the chart shows unflagged questions even on
// a page whose tables list the flagged ones only.
void WriteChart(std::ostream &out, const std::vector<const ItemStatistics::Row *> &rows)
{
    using T = ItemTexts;
    // The bars start at x = 60, right of the labels, and 500 units stand for 100 %, so one per
    // cent is 5 units wide. The extra 50 in the drawing's width leaves room for the figure after a
    // full bar.
    constexpr int kLabel = 60, kPlot = 500, kBar = 12, kGap = 3, kTop = 24;
    // Leaving out the questions never asked also keeps the division for the share below from
    // having a zero divisor.
    std::vector<const ItemStatistics::Row *> asked;
    for (const auto *row : rows)
        if (row->overall.asked > 0 && asked.size() < kChartBars)
            asked.push_back(row);
    // Has to agree with the step of y in the loop below: ten bars give 24 + 10 * 15 + 10 = 184.
    // Without any bars, the scale and the axis are still drawn.
    const int height = kTop + static_cast<int>(asked.size()) * (kBar + kGap) + 10;
    out << "<figure><figcaption>" << Tr(T::kChart) << "</figcaption>\n"
        << "<svg class=\"items\" role=\"img\" aria-label=\"" << Tr(T::kChart) << "\" width=\""
        << kLabel + kPlot + 50 << "\" height=\"" << height << "\" viewBox=\"0 0 "
        << kLabel + kPlot + 50 << " " << height << "\">\n<title>" << Tr(T::kChart)
        << "</title>\n<desc>" << Tr(T::kChartDescription) << "</desc>\n";
    for (int p = 0; p <= 100; p += 25) {
        // Multiplying before dividing keeps the integer result exact: the lines fall at 60, 185,
        // 310, 435 and 560.
        const int x = kLabel + kPlot * p / 100;
        out << "<line class=\"grid\" x1=\"" << x << "\" y1=\"" << kTop - 4 << "\" x2=\"" << x
            << "\" y2=\"" << height - 8 << "\"/><text x=\"" << x << "\" y=\"" << kTop - 8
            << "\" text-anchor=\"middle\">" << p << " %</text>\n";
    }
    int y = kTop;
    for (const auto *row : asked) {
        // Bar lengths use the unrounded share, while the figures beside them are whole per cents:
        // 1 of 6 is drawn 83.3 units long and labelled 17.
        const double share =
            static_cast<double>(row->overall.right) / static_cast<double>(row->overall.asked);
        const bool flagged = !row->flags.empty();
        const std::string number = std::to_string(row->section) + "." + std::to_string(row->place);
        out << "<text x=\"" << kLabel - 6 << "\" y=\"" << y + kBar - 2 << "\" text-anchor=\"end\">"
            << number << "</text>"
            << "<rect class=\"bar" << (flagged ? " flagged" : "") << "\" x=\"" << kLabel
            << "\" y=\"" << y << "\" width=\"" << Fixed(kPlot * share, 1) << "\" height=\"" << kBar
            << "\"><title>"
            << Format(Tr(T::kBar), number, Percent(row->overall), row->overall.asked)
            << "</title></rect>"
            << "<text x=\"" << kLabel + kPlot * share + 4 << "\" y=\"" << y + kBar - 2 << "\">"
            << Percent(row->overall) << "</text>\n";
        y += kBar + kGap;
    }
    // SVG paints in document order, so the axis comes last to lie on top of the left ends of the
    // bars.
    out << "<line class=\"axis\" x1=\"" << kLabel << "\" y1=\"" << kTop - 4 << "\" x2=\"" << kLabel
        << "\" y2=\"" << height - 8 << "\"/>\n</svg></figure>\n";
    if (asked.size() == kChartBars)
        out << "<p class=\"note\">"
            << Trn("The chart shows the first %n question.",
                   "The chart shows the first %n questions.", kChartBars)
            << "</p>\n";
}

} // namespace

// Writes the whole page, with one section per bank version. Rows of the same fingerprint must
// stand next to each other, since a section is a run of equal fingerprints; `statistics` serves
// only to look up the number of tests of each version. Log names, the title and the texts of
// questions and answers are escaped here, so callers pass them plain.
void WriteItemsPage(const ItemStatistics &statistics, const std::vector<ItemStatistics::Row> &rows,
                    const std::vector<std::string> &logs, std::string_view title,
                    const NoteList &notes, std::ostream &out)
{
    using T = ItemTexts;
    // The default title is the English original until here, where it is shown; a title the
    // teacher gave is shown as it is.
    const std::string heading = HtmlTextUtf8(title == kItemsTitle ? Tr(kItemsTitle.data()) : title);
    // Nothing to fetch, nothing to run: the page stands alone, as the results page does.
    out << "<!DOCTYPE html>\n<html lang=\"" << PageLanguage()
        << "\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n<title>"
        << heading << "</title>\n<style>" << kPageStyle << "</style>\n</head>\n<body>\n<h1>"
        << heading << "</h1>\n";
    // Built as finished markup: each name is escaped on its own and then wrapped in its element.
    // The joined text must not be escaped again when it is put into the sentence.
    std::string names;
    for (const std::string &log : logs) {
        // Selects the form of absolute() that reports a failure through the code instead of
        // throwing, so a path that cannot be resolved does not cost the reader the page.
        std::error_code ignored;
        names += (names.empty() ? "<code>" : " <code>") +
                 HtmlTextUtf8(std::filesystem::absolute(log, ignored).string()) + "</code>";
    }
    out << "<p>" << Format(Tr(logs.size() == 1 ? T::kLog : T::kLogs), names) << "</p>\n";
    if (notes.total)
        out << "<p class=\"note\">"
            << Trn("%n line was left out; see the tool's messages.",
                   "%n lines were left out; see the tool's messages.", notes.total)
            << "</p>\n";
    // Returns early, so it has to close the body and the document itself.
    if (rows.empty()) {
        out << "<p>" << Tr(T::kNoTests) << "</p>\n</body>\n</html>\n";
        return;
    }
    // Counts the rows of all bank versions together, so two versions that are each below the limit
    // can exceed it. The limit then applies to every table on the page.
    const bool flaggedOnly = rows.size() > kPageRows;
    if (flaggedOnly)
        out << "<p class=\"note\">" << Format(Tr(T::kTooMany), kPageRows) << "</p>\n";
    // One question with a text, in any version, is enough to drop the note; it is meant for a page
    // on which every question column is empty.
    bool anyText = false;
    for (const auto &row : rows)
        anyText = anyText || !row.text.empty();
    if (!anyText)
        out << "<p class=\"note\">" << Tr(T::kNotKnown) << "</p>\n";

    std::size_t from = 0;
    while (from < rows.size()) {
        // Refers to the row where the run starts and is still used after `from` has moved on; that
        // works because the rows are not changed here. The first row always matches itself, so
        // each pass takes at least one row and the loop ends.
        const std::string &fingerprint = rows[from].fingerprint;
        std::vector<const ItemStatistics::Row *> version;
        for (; from < rows.size() && rows[from].fingerprint == fingerprint; ++from)
            version.push_back(&rows[from]);
        // Stays 0 for a version that no test used, such as a given bank whose questions are all
        // listed as never asked.
        std::uint64_t tests = 0;
        for (const auto &[name, count] : statistics.versions())
            if (name == fingerprint)
                tests = count;
        out << "<section class=\"version\">\n<h2>"
            // TRANSLATORS: the heading of a bank version's section: %1 is its fingerprint.
            << Format(Trn("Bank %1: %n test", "Bank %1: %n tests", tests),
                      HtmlTextUtf8(fingerprint))
            << "</h2>\n";
        WriteChart(out, version);
        // The head has two rows: the tier and band headings span three columns each, and the
        // second row fills just those six; all others reach down through both. That makes 15
        // columns, which the cells of each row below must match in number and order.
        out << "<table>\n<thead><tr><th rowspan=\"2\"><abbr title=\"" << Tr(T::kSectionPlace)
            << "\">" << Tr(T::kNumber) << "</abbr></th><th rowspan=\"2\">" << Tr(T::kQuestion)
            << "</th><th rowspan=\"2\">" << Tr(T::kKey) << "</th><th rowspan=\"2\">"
            << Tr(T::kAsked) << "</th><th rowspan=\"2\">" << Tr(T::kRight)
            << "</th><th colspan=\"3\">" << Tr(T::kByTier) << "</th><th colspan=\"3\">"
            << Tr(T::kByBand) << "</th><th rowspan=\"2\">" << Tr(T::kDiscriminationShort)
            << "</th><th rowspan=\"2\">" << Tr(T::kMeanShort) << "</th><th rowspan=\"2\">"
            << Tr(T::kWrong) << "</th><th rowspan=\"2\">" << Tr(T::kFlags)
            << "</th></tr>\n<tr><th>1</th><th>2</th><th>3</th><th>6-7</th><th>8-9</th>"
               "<th>10-11</th></tr></thead>\n<tbody>\n";
        for (const auto *row : version) {
            if (flaggedOnly && row->flags.empty())
                continue;
            out << "<tr" << (row->flags.empty() ? "" : " class=\"flagged\"") << "><td class=\"n\">"
                << row->section << "." << row->place << "</td><td>" << HtmlTextUtf8(row->text)
                << "</td><td>" << (row->key ? std::to_string(row->key) : "")
                << (row->keyText.empty() ? "" : " " + HtmlTextUtf8(row->keyText))
                << "</td><td class=\"n\">" << row->overall.asked << "</td><td class=\"n\">"
                << Percent(row->overall) << "</td>";
            // The number of answers stands beside the share, because a tier may rest on very few:
            // 2 right of 3 reads "67 (3)". A tier at which the question was not asked gives an
            // empty cell.
            for (const auto &tier : row->tiers)
                out << "<td class=\"n\">" << Percent(tier)
                    << (tier.asked ? " (" + std::to_string(tier.asked) + ")" : "") << "</td>";
            for (const auto &band : row->bands)
                out << "<td class=\"n\">" << Percent(band) << "</td>";
            out << "<td class=\"n\">"
                << (row->discrimination ? Fixed(*row->discrimination, 2) : std::string())
                << "</td><td class=\"n\">"
                << (row->meanSeconds ? Fixed(*row->meanSeconds, 1) : std::string()) << "</td><td>"
                << HtmlTextUtf8(WrongText(row->wrong)) << "</td><td class=\"flags\">"
                << HtmlTextUtf8(FlagsText(row->flags)) << "</td></tr>\n";
        }
        out << "</tbody>\n</table>\n</section>\n";
    }
    out << "</body>\n</html>\n";
}

// Checks the options, loads the bank, reads the logs, writes the report and only then prints the
// messages. Trouble that prevents a report is thrown as a ToolError; the returned code tells only
// whether lines were left out.
int RunItems(const ItemsOptions &options, std::ostream &out, std::ostream &err)
{
    if (options.logs.empty())
        throw ToolError(Format(Tr("usage: %1"),
                               "tavelin-results --items ANSWERSLOG... [--questions FILE "
                               "--answer-list FILE | --config INI]"),
                        ErrorKind::Usage);
    // Done before anything is read or written, so that naming a log as the output by mistake
    // leaves its answers untouched.
    if (options.output) {
        for (const std::string &log : options.logs)
            if (SameFile(log, *options.output))
                throw ToolError(
                    Format(Tr("the output must not replace the per-answer log %1"), log));
    }
    // Stays null when no bank is given. The null pointer is then passed to Rows, and the report
    // does without the bank's texts. A configuration takes precedence over files named one by one.
    std::unique_ptr<BankTexts> bank;
    // Wraps errors from the configuration as well as from the bank's files, so the message says
    // that it was the bank, and not a log, that could not be read.
    try {
        if (options.configuration) {
            Configuration read;
            ReadConfigurationFile(*options.configuration, read);
            // The program reads the names from its working folder, the folder of tavelin.ini.
            const std::filesystem::path folder =
                std::filesystem::path(*options.configuration).parent_path();
            // For "school/tavelin.ini" the name "bank.txt" becomes "school/bank.txt". A bare
            // "tavelin.ini" has an empty parent folder, so the name then stays relative to the
            // current one.
            const auto resolve = [&](const std::string &cp1251) {
                const std::filesystem::path name = FileSystemPath(cp1251);
                return (name.is_absolute() ? name : folder / name).string();
            };
            bank = std::make_unique<BankTexts>(resolve(read.QuestionFile),
                                               resolve(read.AnswerListFile));
        } else if (options.questionFile && options.answerList) {
            bank = std::make_unique<BankTexts>(*options.questionFile, *options.answerList);
        }
    } catch (const Error &error) {
        throw ToolError(Format(Tr("the bank cannot be read: %1"), DescribeError(error)));
    }

    ItemStatistics statistics;
    NoteList notes;
    ReadAnswersLogs(options.logs, statistics, notes);
    // Taken after the last log, since every further answer can change the figures and flags of a
    // question.
    const std::vector<ItemStatistics::Row> rows = statistics.Rows(bank.get());
    // One writer for both destinations, so a report saved to a file and one sent to the stream
    // have the same contents.
    const auto write = [&](std::ostream &to) {
        if (options.html) {
            WriteItemsPage(statistics, rows, options.logs, options.title, notes, to);
            return;
        }
        // The table is meant for spreadsheets, which take a cell beginning with "=" for a formula,
        // and its cells carry texts from the bank; hence the guard is on.
        TableWriter table(to, options.format, options.bom, FormulaGuard::On, options.mark);
        WriteItemsTable(rows, table);
    };
    if (options.output) {
        ReplacingFile file(*options.output);
        write(file.stream());
        // Reached only if the writing did not throw, so a report that broke off halfway is never
        // committed.
        file.Commit();
    } else {
        write(out);
        FinishOutput(out, "standard output");
    }
    if (bank) {
        bool matched = false;
        for (const auto &[name, count] : statistics.versions())
            matched = matched || name == bank->fingerprint();
        // Without any tests there is nothing the bank could have matched, so the message would
        // mislead. It goes straight to `err` and not into the notes, so it does not change the
        // exit code.
        if (!matched && statistics.tests() > 0)
            err << Format(Tr("note: no test in the logs used the bank given (fingerprint %1); "
                             "its questions are listed as never asked"),
                          bank->fingerprint())
                << "\n";
    }
    for (const std::string &note : notes.shown)
        err << note << "\n";
    // `total` counts every note, `shown` holds just the first ones: with 130 notes and 100 kept,
    // the last line says "... and 30 more".
    if (notes.total > notes.shown.size())
        // TRANSLATORS: after the first 100 notes, the number of the others.
        err << Format(Tr("... and %1 more"), notes.total - notes.shown.size()) << "\n";
    // Lines left out give Problems although the report has been written in full, so a script can
    // notice that the figures do not cover the whole log.
    return static_cast<int>(notes.empty() ? ExitCode::Fine : ExitCode::Problems);
}

} // namespace tavelin::tools
