#include "htmlreport.h"

#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "notelist.h"
#include "replacingfile.h"
#include "resultslogreader.h"
#include "resultssummary.h"
#include "toolerror.h"
#include "translation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace tavelin::tools {

using i18n::Format;
using i18n::N_;
using i18n::Tr;
using i18n::Trn;

namespace {

// The class bands in their natural order; any other label sorts after them.
int BandRank(std::string_view band)
{
    const int level = ClassBands::LevelOf(band);
    return level ? level - 1 : ClassBands::kLevels;
}

void AppendEscaped(std::string &out, char32_t c, std::string_view utf8)
{
    switch (c) {
    case '&':
        out += "&amp;";
        return;
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    case '"':
        out += "&quot;";
        return;
    case '\'':
        out += "&#39;";
        return;
    default:
        break;
    }
    if ((c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0))
        out += "\xEF\xBF\xBD"; // U+FFFD: a control character has no place in the page's text
    else
        out += utf8;
}

std::string Half(std::int64_t twice)
{
    const std::int64_t magnitude = twice < 0 ? -twice : twice;
    std::string text = (twice < 0 ? "-" : "") + std::to_string(magnitude / 2);
    if (magnitude % 2)
        text += ",5";
    return text;
}

constexpr std::string_view kNbsp = "\xC2\xA0";

// A share of the best possible score, "—" when the best is not known.
std::string Share(double value, std::int64_t best)
{
    if (best <= 0)
        return "—";
    return DecimalText(100.0 * value / static_cast<double>(best)) + std::string(kNbsp) + "%";
}

// A count as the page writes it: from five digits on, thousands apart ("12 345").
std::string Grouped(std::uint64_t n)
{
    const std::string digits = std::to_string(n);
    if (digits.size() < 5)
        return digits;
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            text += kNbsp;
        text += digits[i];
    }
    return text;
}

// `text`, the form Trn chose for `n`, with `n` written as the page writes counts (thousands
// apart) and tied to the word after it by a no-break space, so that a line never breaks between
// "12 345" and "тестов". The catalogue keeps plain spaces and plain numbers.
std::string CountText(std::string text, std::uint64_t n)
{
    const std::string plain = std::to_string(n);
    const std::size_t at = text.find(plain);
    if (at == std::string::npos)
        return text;
    std::size_t length = plain.size();
    std::string written = Grouped(n);
    if (at + length < text.size() && text[at + length] == ' ') {
        ++length;
        written += kNbsp;
    }
    return text.replace(at, length, written);
}

std::string Tests(std::uint64_t n)
{
    return CountText(Trn("%n test", "%n tests", n), n);
}

// A step for the count axis: 1, 2 or 5 times a power of ten, giving at most five steps.
std::uint64_t AxisStep(std::uint64_t top)
{
    std::uint64_t power = 1;
    for (;;) {
        for (std::uint64_t factor : {1, 2, 5}) {
            if (top <= 5 * factor * power)
                return factor * power;
        }
        power *= 10;
    }
}

// A group's figures as a table: its count of tests, then each score with its share of the best
// possible one.
void WriteFiguresTable(std::ostream &out, const HtmlReport::Figures &group)
{
    const double mean = static_cast<double>(group.sum) / static_cast<double>(group.tests);
    out << "<table class=\"figures\">\n<thead><tr><th></th><th>" << Tr("Points") << "</th><th>"
        << Tr("Share of the best") << "</th></tr></thead>\n<tbody>\n";
    auto row = [&out](std::string_view what, const std::string &value, const std::string &share) {
        out << "<tr><th scope=\"row\">" << what << "</th><td class=\"n\">" << value
            << "</td><td class=\"n\">" << share << "</td></tr>\n";
    };
    // TRANSLATORS: a row of a class band's figures on the results page: the number of tests.
    out << "<tr><th scope=\"row\">" << Tr("Tests") << "</th><td class=\"n\">"
        << Grouped(group.tests) << "</td><td></td></tr>\n";
    // TRANSLATORS: the rows of a class band's figures: the lowest score, the median, the mean,
    // the highest and the best possible score.
    row(Tr("Lowest"), std::to_string(group.lowest), Share(group.lowest, group.best));
    row(Tr("Median"), Half(group.twiceMedian), Share(group.twiceMedian / 2.0, group.best));
    row(Tr("Mean"), DecimalText(mean), Share(mean, group.best));
    row(Tr("Highest"), std::to_string(group.highest), Share(group.highest, group.best));
    // TRANSLATORS: the best possible score of a class band the program does not know.
    row(Tr("Best possible"), group.best > 0 ? std::to_string(group.best) : Tr("unknown"),
        group.best > 0 ? "100" + std::string(kNbsp) + "%" : "—");
    out << "</tbody>\n</table>\n";
}

// A group's histogram as inline SVG: one bar per score while they are few, else bins of equal
// width, over the scores from 0 (or the lowest, if below) to the best possible (or the highest,
// if above).
class Histogram {
public:
    explicit Histogram(const HtmlReport::Figures &group)
        : m_from(std::min<std::int64_t>(0, group.lowest)),
          m_to(std::max<std::int64_t>(group.best, group.highest))
    {
        const std::int64_t span = m_to - m_from + 1;
        m_width = span <= 30 ? 1 : (span + 19) / 20;
        m_counts.assign(static_cast<std::size_t>((span + m_width - 1) / m_width), 0);
        for (const auto &[score, count] : group.counts)
            m_counts[static_cast<std::size_t>((score - m_from) / m_width)] += count;
        m_tallest = *std::max_element(m_counts.begin(), m_counts.end());
        m_step = AxisStep(m_tallest);
        m_top = (m_tallest + m_step - 1) / m_step * m_step;
        m_slot = kPlotWidth / static_cast<double>(m_counts.size());
    }

    // `id` names the chart within the page; `title` is HTML text already.
    void Write(std::ostream &out, const std::string &id, const std::string &title) const
    {
        out << "<svg class=\"chart\" width=\"" << kWidth << "\" height=\"" << kHeight
            << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight
            << "\" role=\"img\" aria-labelledby=\"" << id << "-title " << id
            << "-desc\">\n<title id=\"" << id << "-title\">" << title << "</title>\n<desc id=\""
            << id << "-desc\">";
        WriteDescription(out);
        out << "</desc>\n";
        WriteCountAxis(out);
        WriteBars(out);
        WriteAxes(out);
        out << "</svg>\n";
    }

private:
    static constexpr int kWidth = 560, kHeight = 260, kLeft = 72, kRight = 12, kTop = 16,
                         kBottom = 52;
    static constexpr double kPlotWidth = kWidth - kLeft - kRight;
    static constexpr double kPlotHeight = kHeight - kTop - kBottom;

    std::string BinLabel(std::size_t bin) const
    {
        const std::int64_t low = m_from + static_cast<std::int64_t>(bin) * m_width;
        const std::int64_t high = std::min(low + m_width - 1, m_to);
        return low == high ? std::to_string(low) : std::to_string(low) + "–" + std::to_string(high);
    }

    // Every bar in words, for a screen reader.
    void WriteDescription(std::ostream &out) const
    {
        bool first = true;
        for (std::size_t bin = 0; bin < m_counts.size(); ++bin) {
            if (!m_counts[bin])
                continue;
            out << (first ? "" : "; ")
                // TRANSLATORS: one bar of a histogram for a screen reader: "points 5–6: 3
                // tests"; the bars are joined by "; ".
                << Format(Tr("points %1: %2"), BinLabel(bin), Tests(m_counts[bin]));
            first = false;
        }
        // TRANSLATORS: the description of a histogram without a bar.
        out << (first ? Tr("no tests") : "") << ".";
    }

    // The grid and the count axis's labels.
    void WriteCountAxis(std::ostream &out) const
    {
        for (std::uint64_t value = 0; value <= m_top; value += m_step) {
            const double y =
                kTop + kPlotHeight -
                kPlotHeight * static_cast<double>(value) / static_cast<double>(m_top ? m_top : 1);
            if (value)
                out << "<line class=\"grid\" x1=\"" << kLeft << "\" y1=\"" << y << "\" x2=\""
                    << kWidth - kRight << "\" y2=\"" << y << "\"/>\n";
            out << "<text x=\"" << kLeft - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
                << Grouped(value) << "</text>\n";
            if (m_top == 0)
                break;
        }
    }

    // Bars, each with its count above it so that no colour is needed to read them, and the
    // score labels below them.
    void WriteBars(std::ostream &out) const
    {
        const std::size_t bins = m_counts.size();
        const std::size_t labelEvery = (bins + 11) / 12;
        const bool countsFit =
            static_cast<double>(std::to_string(m_tallest).size()) * 7.5 <= m_slot;
        for (std::size_t bin = 0; bin < bins; ++bin) {
            const double x = kLeft + m_slot * static_cast<double>(bin);
            const double h = m_top ? kPlotHeight * static_cast<double>(m_counts[bin]) /
                                         static_cast<double>(m_top)
                                   : 0;
            if (m_counts[bin]) {
                out << "<rect class=\"bar\" x=\"" << x + m_slot * 0.1 << "\" y=\""
                    << kTop + kPlotHeight - h << "\" width=\"" << m_slot * 0.8 << "\" height=\""
                    << h << "\"/>\n";
            }
            // The count above its bar where it fits; the description holds them all.
            if (m_counts[bin] && countsFit) {
                out << "<text x=\"" << x + m_slot / 2 << "\" y=\"" << kTop + kPlotHeight - h - 3
                    << "\" text-anchor=\"middle\">" << m_counts[bin] << "</text>\n";
            }
            if (bin % labelEvery == 0)
                out << "<text x=\"" << x + m_slot / 2 << "\" y=\"" << kTop + kPlotHeight + 16
                    << "\" text-anchor=\"middle\">" << BinLabel(bin) << "</text>\n";
        }
    }

    // The two axes and their names.
    void WriteAxes(std::ostream &out) const
    {
        out << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop + kPlotHeight
            << "\" x2=\"" << kWidth - kRight << "\" y2=\"" << kTop + kPlotHeight
            << "\"/>\n<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\""
            << kLeft << "\" y2=\"" << kTop + kPlotHeight << "\"/>\n<text x=\""
            << kLeft + kPlotWidth / 2 << "\" y=\"" << kHeight - 8 << "\" text-anchor=\"middle\">"
            << Tr("Points") << "</text>\n<text transform=\"translate(16 " << kTop + kPlotHeight / 2
            << ") rotate(-90)\" text-anchor=\"middle\">" << Tr("Number of tests") << "</text>\n";
    }

    std::int64_t m_from;
    std::int64_t m_to;
    std::int64_t m_width = 1;            // the scores a bin holds
    std::vector<std::uint64_t> m_counts; // tests per bin
    std::uint64_t m_tallest = 0;
    std::uint64_t m_step = 1; // between the count axis's labels
    std::uint64_t m_top = 0;  // the count at the top of the plot
    double m_slot = 0;        // the width a bar's bin takes, in pixels
};

constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #000;
  background: #fff; margin: 2em auto; max-width: 60em; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 2px solid #000; margin-top: 2em; }
h3 { font-size: 1.1em; margin-bottom: 0.3em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #444; padding: 0.2em 0.5em; vertical-align: top; }
th { background: #e6e6e6; text-align: left; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.group { display: flex; flex-wrap: wrap; gap: 1em 2em; align-items: flex-start;
  break-inside: avoid; page-break-inside: avoid; }
.group table { flex: none; }
svg.chart { flex: none; max-width: 100%; height: auto; }
svg.chart text { font-family: inherit; font-size: 12px; fill: #000; }
svg.chart .bar { fill: #777; stroke: #000; stroke-width: 1; }
svg.chart .axis { stroke: #000; stroke-width: 1.5; }
svg.chart .grid { stroke: #bbb; stroke-width: 1; stroke-dasharray: 3 3; }
p.note { border-left: 4px solid #000; padding-left: 0.6em; }
table.tests td { white-space: pre-wrap; }
th, td, p.logs code { overflow-wrap: anywhere; word-break: break-word; }
table.tests, table.skipped { table-layout: fixed; width: 100%; }
table.tests { font-size: 0.9em; }
table.tests thead th { font-size: 0.85em; }
col.log { width: 10%; } col.date { width: 12%; } col.time { width: 10%; }
col.band { width: 7%; } col.typed { width: 8%; } col.count { width: 10%; }
col.score { width: 10%; } col.share { width: 12%; }
col.line { width: 9%; } col.what { width: 30%; } col.detail { width: 43%; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  section.band + section.band, section.tests { break-before: page; page-break-before: always; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; page-break-inside: avoid; }
  th { background: none; }
  th, td { padding: 0.2em 0.3em; }
}
)";

} // namespace

std::string HtmlTextUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(utf8, pos, c);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        AppendEscaped(out, c, utf8.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string HtmlText(std::string_view cp1251)
{
    return HtmlTextUtf8(Cp1251ToUtf8(cp1251));
}

std::string DecimalText(double value)
{
    // to_chars, not printf: the C library's locale has no say in the page's numbers.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 10.0) / 10.0,
                      std::chars_format::fixed, 1);
    std::string text(buffer, written.ptr);
    if (text == "-0.0")
        text = "0.0";
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string PageLanguage()
{
    return i18n::Language();
}

HtmlReport::HtmlReport(std::vector<std::string> logNames, std::string_view title)
    : m_title(title == kDefaultTitle ? Tr(kDefaultTitle.data())
              : IsValidUtf8(title)   ? std::string(title)
                                     : Cp1251ToUtf8(title))
{
    for (const std::string &name : logNames)
        m_logNames.push_back(IsValidUtf8(name) ? name : Cp1251ToUtf8(name));
    const auto fileName = [](const std::string &path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos || slash + 1 == path.size() ? path
                                                                      : path.substr(slash + 1);
    };
    for (const std::string &name : m_logNames) {
        const std::string shortName = fileName(name);
        const bool shared =
            std::count_if(m_logNames.begin(), m_logNames.end(), [&](const std::string &other) {
                return fileName(other) == shortName;
            }) > 1;
        m_logShort.push_back(shared ? name : shortName);
    }
}

void HtmlReport::Add(std::size_t log, const ResultRecord &record)
{
    Figures &group = m_groups[{BandRank(record.ClassBand), record.ClassBand, record.QuestionCount}];
    if (group.tests == 0) {
        group.classBand = record.ClassBand;
        group.questionCount = record.QuestionCount;
        group.lowest = group.highest = record.Score;
        group.best = ClassBands::BestPossibleScore(ClassBands::LevelOf(record.ClassBand),
                                                   record.QuestionCount);
    }
    ++group.tests;
    group.sum += record.Score;
    group.lowest = std::min(group.lowest, record.Score);
    group.highest = std::max(group.highest, record.Score);
    ++group.counts[record.Score];

    ++m_tests;
    if (m_tests <= kTableLimit) {
        m_rows.push_back({log, record});
    } else if (!m_rows.empty()) {
        m_rows.clear();
        m_rows.shrink_to_fit();
    }
}

void HtmlReport::AddNote(std::size_t log, const ResultsLogNote &note)
{
    ++m_noteCount;
    if (m_notes.size() < kNotesShown)
        m_notes.push_back({log, note});
}

std::vector<HtmlReport::Figures> HtmlReport::Groups() const
{
    std::vector<Figures> groups;
    for (const auto &[key, stored] : m_groups) {
        Figures group = stored;
        // The median: the middle score, or the sum of the two middle ones for an even count.
        const std::uint64_t below = (group.tests - 1) / 2;
        const std::uint64_t above = group.tests / 2;
        std::uint64_t seen = 0;
        std::optional<std::int32_t> low;
        std::optional<std::int32_t> high;
        for (const auto &[score, count] : group.counts) {
            if (!low && seen + count > below)
                low = score;
            if (!high && seen + count > above) {
                high = score;
                break;
            }
            seen += count;
        }
        group.twiceMedian = std::int64_t(*low) + *high;
        groups.push_back(std::move(group));
    }
    return groups;
}

void HtmlReport::Write(std::ostream &out) const
{
    out << "<!DOCTYPE html>\n<html lang=\"" << PageLanguage()
        << "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>"
        << HtmlTextUtf8(m_title) << "</title>\n<style>" << kStyle
        << "</style>\n</head>\n<body>\n<h1>" << HtmlTextUtf8(m_title) << "</h1>\n";

    std::string names;
    for (std::size_t i = 0; i < m_logNames.size(); ++i)
        names += (i ? ", <code>" : "<code>") + HtmlTextUtf8(m_logNames[i]) + "</code>";
    out << "<p class=\"logs\">"
        // TRANSLATORS: %1 is the path of the results log, or the paths of several with "Logs".
        << Format(m_logNames.size() == 1 ? Tr("Log: %1.") : Tr("Logs: %1."), names) << " "
        << CountText(Trn("%n test in all.", "%n tests in all.", m_tests), m_tests) << "</p>\n";

    if (m_tests == 0) {
        out << "<p class=\"note\" id=\"empty\">" << Tr("There is no test in the log yet.")
            << "</p>\n";
    } else {
        out << "<p>"
            << Tr("For each class band and number of questions: the lowest, mean and highest "
                  "score and their share of the best possible one (every answer right).")
            << "</p>\n";
        const std::vector<Figures> groups = Groups();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const bool newBand = i == 0 || groups[i].classBand != groups[i - 1].classBand;
            if (newBand) {
                if (i)
                    out << "</section>\n";
                out << "<section class=\"band\">\n<h2>"
                    // TRANSLATORS: the heading of a class band's section: "Class band 6-7".
                    << Format(Tr("Class band %1"), HtmlText(groups[i].classBand)) << "</h2>\n";
            }
            WriteGroup(out, groups[i], i);
        }
        out << "</section>\n";
        WriteTable(out);
    }
    WriteNotes(out);
    out << "</body>\n</html>\n";
}

void HtmlReport::WriteGroup(std::ostream &out, const Figures &group, std::size_t index) const
{
    const auto count = static_cast<std::uint64_t>(std::max<std::int32_t>(group.questionCount, 0));
    const std::string questions = CountText(Trn("%n question", "%n questions", count), count);
    // A count below zero is no count a pupil's test can have; it is shown as the log has it.
    out << "<h3>"
        << (group.questionCount < 0 ? Format(Tr("%1 questions"), group.questionCount) : questions)
        << "</h3>\n<div class=\"group\">\n";
    WriteFiguresTable(out, group);
    Histogram(group).Write(out, "chart" + std::to_string(index + 1),
                           // TRANSLATORS: the title of a histogram: %1 the class band ("6-7"),
                           // %2 the number of questions ("10 questions"), %3 the number of
                           // tests ("4 tests").
                           Format(Tr("Histogram of points: class band %1, %2, %3"),
                                  HtmlText(group.classBand), questions, Tests(group.tests)));
    out << "</div>\n";
}

void HtmlReport::WriteTable(std::ostream &out) const
{
    out << "<section class=\"tests\">\n<h2>" << Tr("All tests") << "</h2>\n";
    if (m_tests > kTableLimit) {
        const std::string text =
            m_logNames.size() == 1
                // TRANSLATORS: %n is the number of tests in the results log, %1 the most the page
                // lists; both are above 20 000.
                ? Trn("The log holds %n test: more than %1, so the page shows only the summary "
                      "and the histograms, without the table of tests. The CSV export gives the "
                      "table of every test.",
                      "The log holds %n tests: more than %1, so the page shows only the summary "
                      "and the histograms, without the table of tests. The CSV export gives the "
                      "table of every test.",
                      m_tests)
                // TRANSLATORS: %n is the number of tests in the results logs, %1 the most the page
                // lists.
                : Trn("The logs hold %n test: more than %1, so the page shows only the summary "
                      "and the histograms, without the table of tests. The CSV export gives the "
                      "table of every test.",
                      "The logs hold %n tests: more than %1, so the page shows only the summary "
                      "and the histograms, without the table of tests. The CSV export gives the "
                      "table of every test.",
                      m_tests);
        out << "<p class=\"note\" id=\"table-left-out\">"
            << Format(CountText(text, m_tests), Grouped(kTableLimit)) << "</p>\n</section>\n";
        return;
    }
    const bool several = m_logNames.size() > 1;
    // Fixed widths that fit an A4 page in portrait, the name taking what is left, so that no
    // name, however long, pushes the scores off the row.
    // TRANSLATORS: "Ф.И.О." is the results log's label of the pupil's name, kept as the column
    // of the names is headed.
    out << "<p>" << Tr("Tests by class, and within a class by name (Ф.И.О.).")
        << "</p>\n<table class=\"tests\">\n<colgroup>";
    if (several)
        out << "<col class=\"log\">";
    out << "<col class=\"date\"><col class=\"time\"><col class=\"name\"><col class=\"band\">"
           "<col class=\"typed\"><col class=\"count\"><col class=\"score\"><col "
           "class=\"share\"></colgroup>\n<thead><tr>";
    if (several)
        out << "<th>" << Tr("Log") << "</th>";
    // The columns that show a record's fields are headed with the log's own labels, in either
    // language: they are the words the teacher sees in the log and in its CSV export, which are
    // written by the pupils' program in Russian whatever the teacher's locale. ("Вопросов" is
    // the log's "Количество вопросов", shortened to fit its column.) The share is the page's own.
    out << "<th>Дата</th><th>Время</th><th>Ф.И.О.</th><th>Класс</th><th>ЮГП</th>"
           "<th>Вопросов</th><th>Результат</th><th>"
        << Tr("Share of the best") << "</th></tr></thead>\n<tbody>\n";
    std::vector<const Row *> rows;
    rows.reserve(m_rows.size());
    for (const Row &row : m_rows)
        rows.push_back(&row);
    // By class band, the class typed, then the name; the logs' order among equals.
    std::stable_sort(rows.begin(), rows.end(), [](const Row *a, const Row *b) {
        const ResultRecord &x = a->record;
        const ResultRecord &y = b->record;
        if (BandRank(x.ClassBand) != BandRank(y.ClassBand))
            return BandRank(x.ClassBand) < BandRank(y.ClassBand);
        if (x.ClassBand != y.ClassBand)
            return x.ClassBand < y.ClassBand;
        const std::string xClass = ClassKey(x.ThirdField);
        const std::string yClass = ClassKey(y.ThirdField);
        if (xClass != yClass)
            return NaturalLess(xClass, yClass);
        return NaturalLess(NameKey(x.Name), NameKey(y.Name));
    });
    for (const Row *sorted : rows) {
        const Row &row = *sorted;
        const ResultRecord &r = row.record;
        out << "<tr>";
        if (several)
            out << "<td>" << HtmlTextUtf8(m_logShort[row.log]) << "</td>";
        const std::int64_t best =
            ClassBands::BestPossibleScore(ClassBands::LevelOf(r.ClassBand), r.QuestionCount);
        out << "<td>" << HtmlText(r.Date) << "</td><td>" << HtmlText(r.Time) << "</td><td>"
            << HtmlText(r.Name) << "</td><td>" << HtmlText(r.ClassBand) << "</td><td>"
            << HtmlText(r.ThirdField) << "</td><td class=\"n\">" << r.QuestionCount
            << "</td><td class=\"n\">" << r.Score << "</td><td class=\"n\">" << Share(r.Score, best)
            << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</section>\n";
}

void HtmlReport::WriteNotes(std::ostream &out) const
{
    if (m_noteCount == 0)
        return;
    // The reader words the reason a record was damaged in both languages the page comes in.
    const bool russian = PageLanguage() == "ru";
    // TRANSLATORS: the section of the results page that lists what the reader of the log left
    // out, and the headings of its table: the log, the line(s), what was left out, the details.
    out << "<section class=\"skipped\">\n<h2>" << Tr("Skipped while reading") << "</h2>\n<p>"
        << Tr("These records and lines of the log are not in the summary or the table.")
        << "</p>\n<table class=\"skipped\">\n<colgroup><col class=\"log\"><col class=\"line\"><col "
           "class=\"what\"><col class=\"detail\"></colgroup>\n<thead><tr><th>"
        << Tr("Log") << "</th><th>" << Tr("Line") << "</th><th>" << Tr("What") << "</th><th>"
        << Tr("Details") << "</th></tr></thead>\n<tbody>\n";
    for (const Note &entry : m_notes) {
        const ResultsLogNote &note = entry.note;
        std::string lines = std::to_string(note.FirstLine);
        if (note.LastLine > note.FirstLine && note.kind != ResultsLogNote::Kind::DuplicateRecord)
            lines += "–" + std::to_string(note.LastLine);
        const char *what = "";
        switch (note.kind) {
        case ResultsLogNote::Kind::StrayLines:
            what = Tr("lines outside the records skipped");
            break;
        case ResultsLogNote::Kind::TextBeforeRecord:
            what = Tr("text before a record dropped");
            break;
        case ResultsLogNote::Kind::DamagedRecord:
            what = Tr("damaged record skipped");
            break;
        case ResultsLogNote::Kind::TextAfterEndMark:
            what = Tr("text after the end-of-file mark (byte 26) not read");
            break;
        case ResultsLogNote::Kind::DuplicateRecord:
            what = Tr("repeated record counted once");
            break;
        }
        std::string detail =
            russian && !note.RussianDetail.empty() ? note.RussianDetail : note.Detail;
        if (note.kind == ResultsLogNote::Kind::DuplicateRecord)
            detail =
                Format(Tr("all eight lines are those of the record from line %1"), note.LastLine);
        else if (note.kind == ResultsLogNote::Kind::TextBeforeRecord)
            // TRANSLATORS: the text found before a record, quoted.
            detail = Format(Tr("\"%1\""), note.Detail);
        out << "<tr><td>" << HtmlTextUtf8(m_logShort[entry.log]) << "</td><td class=\"n\">" << lines
            << "</td><td>" << what << "</td><td>" << HtmlTextUtf8(detail) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
    if (m_noteCount > m_notes.size())
        out << "<p>" << Format(Tr("…and %1 more."), m_noteCount - m_notes.size()) << "</p>\n";
    out << "</section>\n";
}

int RunHtmlReport(const std::vector<std::string> &logs, const std::optional<std::string> &output,
                  std::ostream &out, std::ostream &err, std::string_view title)
{
    for (const std::string &log : logs) {
        if (output && SameFile(log, *output))
            throw ToolError(Format(Tr("the page must not replace the results log %1"), log));
        RequireRegularInput(log, limits::kResultsLogBytes);
    }
    // The page is read away from the folder it was made in: it names each log in full.
    std::vector<std::string> absolute;
    for (const std::string &log : logs) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(log, error);
        absolute.push_back(error ? log : path.lexically_normal().string());
    }
    HtmlReport report(absolute, title);
    std::vector<NoteList> notes(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        ResultsLogReader log(logs[i]);
        ResultRecord record;
        while (log.Next(record, notes[i],
                        [&report, i](const ResultsLogNote &note) { report.AddNote(i, note); }))
            report.Add(i, record);
    }
    if (output) {
        ReplacingFile file(*output);
        report.Write(file.stream());
        file.Commit();
    } else {
        report.Write(out);
        FinishOutput(out, "standard output");
    }
    bool clean = true;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        for (const std::string &note : notes[i].shown)
            err << logs[i] << ", " << note << "\n";
        if (notes[i].total > notes[i].shown.size())
            // TRANSLATORS: after the first 100 notes on a log, the number of the others.
            err << Format(Tr("... and %1 more"), notes[i].total - notes[i].shown.size()) << "\n";
        clean = clean && notes[i].empty();
    }
    return static_cast<int>(clean ? ExitCode::Fine : ExitCode::Problems);
}

} // namespace tavelin::tools
