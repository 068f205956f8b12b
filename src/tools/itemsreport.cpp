#include "itemsreport.h"

#include "configurationfile.h"
#include "fileio.h"
#include "htmlreport.h"
#include "replacingfile.h"
#include "sizelimits.h"
#include "toolerror.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavelin::tools {
namespace {

// Every text the teacher reads in the table and on the page, in one place for translation.
struct ItemTexts {
    static constexpr std::string_view kBank = "Bank";
    static constexpr std::string_view kSection = "Section";
    static constexpr std::string_view kPlace = "Place";
    static constexpr std::string_view kQuestion = "Question";
    static constexpr std::string_view kKey = "Key";
    static constexpr std::string_view kKeyText = "Key text";
    static constexpr std::string_view kAsked = "Asked";
    static constexpr std::string_view kRight = "Right %";
    static constexpr std::string_view kTier = "Tier";
    static constexpr std::string_view kTierAsked = "asked";
    static constexpr std::string_view kTierRight = "right %";
    static constexpr std::string_view kBands[3] = {"6-7 right %", "8-9 right %", "10-11 right %"};
    static constexpr std::string_view kDiscrimination = "Discrimination";
    static constexpr std::string_view kMeanSeconds = "Mean seconds";
    static constexpr std::string_view kStrong = "Strong pupils";
    static constexpr std::string_view kWrong = "Wrong answers chosen most (times)";
    static constexpr std::string_view kFlags = "Flags";
    static constexpr std::string_view kNumber = "No.";
    static constexpr std::string_view kSectionPlace = "section.place in the question file";
    static constexpr std::string_view kByTier = "Right % by tier (answers)";
    static constexpr std::string_view kByBand = "Right % by class band";
    static constexpr std::string_view kDiscriminationShort = "Discrim\xC2\xADination";
    static constexpr std::string_view kMeanShort = "Mean time, s";
    static constexpr std::string_view kTests = "tests";
    static constexpr std::string_view kLogs = "Per-answer logs";
    static constexpr std::string_view kChart = "Share right per question";
    static constexpr std::string_view kChartDescription =
        "One bar per question asked, labelled section.place: its length is the share of right "
        "answers; flagged questions are drawn in red.";
    static constexpr std::string_view kNoTests = "No tests in these logs yet.";
    static constexpr std::string_view kTooMany =
        "This page shows the flagged questions only: there are more than %zu. The table "
        "(without --html) has every question.";
    static constexpr std::string_view kChartCut = "The chart shows the first %zu questions.";
    static constexpr std::string_view kNotKnown =
        "Texts are shown for the bank given on the command line or in tavelin.ini only.";
    static constexpr std::string_view kSkipped = "lines were left out; see the tool's messages";
    static constexpr std::string_view kWrongKey = "probably a wrong answer key";
    static constexpr std::string_view kTooEasy = "too easy";
    static constexpr std::string_view kTooHard = "too hard";
    static constexpr std::string_view kNeverAsked = "never asked";
    static constexpr std::string_view kForTier = "for tier";
};

std::string Percent(const ItemStatistics::Share &share)
{
    if (share.asked == 0)
        return {};
    return std::to_string((share.right * 200 + share.asked) / (2 * share.asked));
}

std::string Fixed(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError(path + ": " + SystemReason(errno));
    std::string buffer;
    std::vector<char> chunk(1 << 20);
    std::size_t number = 0;
    bool tooLong = false;
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        std::size_t from = 0;
        const char *data = chunk.data();
        for (;;) {
            const void *lf = std::memchr(data + from, '\n', got - from);
            if (!lf) {
                if (!tooLong)
                    buffer.append(data + from, got - from);
                break;
            }
            const std::size_t end = static_cast<const char *>(lf) - data;
            ++number;
            if (tooLong || buffer.size() + (end - from) > limits::kAnswersLogLineBytes) {
                notes.Add(path + ", line " + std::to_string(number) + ": longer than " +
                          std::to_string(limits::kAnswersLogLineBytes) + " bytes; left out");
            } else if (buffer.empty()) {
                line(std::string_view(data + from, end - from), number);
            } else {
                buffer.append(data + from, end - from);
                line(std::string_view(buffer), number);
            }
            buffer.clear();
            tooLong = false;
            from = end + 1;
        }
        if (buffer.size() > limits::kAnswersLogLineBytes) {
            tooLong = true;
            buffer.clear();
        }
    }
    if (in.bad())
        throw ToolError(path + ": cannot be read");
    if (!buffer.empty() || tooLong)
        line(std::string_view(buffer), ++number);
}

} // namespace

std::string FlagsText(const std::vector<ItemStatistics::FlagAt> &flags)
{
    using T = ItemTexts;
    std::string text;
    for (const ItemStatistics::FlagAt &at : flags) {
        if (!text.empty())
            text += "; ";
        switch (at.flag) {
        case ItemStatistics::Flag::WrongKey:
            text += T::kWrongKey;
            break;
        case ItemStatistics::Flag::TooEasy:
            text += T::kTooEasy;
            break;
        case ItemStatistics::Flag::TooHard:
            text += T::kTooHard;
            break;
        case ItemStatistics::Flag::NeverAsked:
            text += T::kNeverAsked;
            break;
        }
        if (at.tier)
            text += " " + std::string(T::kForTier) + " " + std::to_string(at.tier);
    }
    return text;
}

void ReadAnswersLogs(const std::vector<std::string> &logs, ItemStatistics &statistics,
                     NoteList &notes)
{
    AnswersLogEntry entry;
    std::string why;
    for (const std::string &path : logs) {
        ForEachLine(path, notes, [&](std::string_view line, std::size_t number) {
            if (line.empty() || line == "\r")
                return;
            if (ParseAnswersLogLine(line, entry, why)) {
                statistics.Add(entry);
                return;
            }
            if (why != "a head line")
                notes.Add(path + ", line " + std::to_string(number) + ": " + why + "; left out");
        });
    }
}

void WriteItemsTable(const std::vector<ItemStatistics::Row> &rows, TableWriter &table)
{
    using T = ItemTexts;
    for (std::string_view heading : {T::kBank, T::kSection, T::kPlace, T::kQuestion, T::kKey,
                                     T::kKeyText, T::kAsked, T::kRight})
        table.AddUtf8(heading);
    for (int t = 1; t <= 3; ++t) {
        table.AddUtf8(std::string(T::kTier) + " " + std::to_string(t) + " " +
                      std::string(T::kTierAsked));
        table.AddUtf8(std::string(T::kTier) + " " + std::to_string(t) + " " +
                      std::string(T::kTierRight));
    }
    for (std::string_view band : T::kBands)
        table.AddUtf8(band);
    for (std::string_view heading :
         {T::kDiscrimination, T::kMeanSeconds, T::kStrong, T::kWrong, T::kFlags})
        table.AddUtf8(heading);
    table.EndRow();
    for (const auto &row : rows) {
        table.AddUtf8(row.fingerprint);
        table.AddNumber(row.section);
        table.AddNumber(row.place);
        table.AddUtf8(row.text);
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

constexpr std::string_view kPageStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #000;
  background: #fff; margin: 2em auto; max-width: 70em; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.6em; } h2 { font-size: 1.3em; border-bottom: 2px solid #000; margin-top: 2em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; font-size: 0.85em; width: 100%; }
th, td { border: 1px solid #444; padding: 0.2em 0.4em; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #e6e6e6; text-align: left; overflow-wrap: normal; }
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

constexpr std::size_t kChartBars = 400;

void WriteChart(std::ostream &out, const std::vector<const ItemStatistics::Row *> &rows)
{
    using T = ItemTexts;
    constexpr int kLabel = 60, kPlot = 500, kBar = 12, kGap = 3, kTop = 24;
    std::vector<const ItemStatistics::Row *> asked;
    for (const auto *row : rows)
        if (row->overall.asked > 0 && asked.size() < kChartBars)
            asked.push_back(row);
    const int height = kTop + static_cast<int>(asked.size()) * (kBar + kGap) + 10;
    out << "<figure><figcaption>" << T::kChart << "</figcaption>\n"
        << "<svg class=\"items\" role=\"img\" aria-label=\"" << T::kChart << "\" width=\""
        << kLabel + kPlot + 50 << "\" height=\"" << height << "\" viewBox=\"0 0 "
        << kLabel + kPlot + 50 << " " << height << "\">\n<title>" << T::kChart << "</title>\n<desc>"
        << T::kChartDescription << "</desc>\n";
    for (int p = 0; p <= 100; p += 25) {
        const int x = kLabel + kPlot * p / 100;
        out << "<line class=\"grid\" x1=\"" << x << "\" y1=\"" << kTop - 4 << "\" x2=\"" << x
            << "\" y2=\"" << height - 8 << "\"/><text x=\"" << x << "\" y=\"" << kTop - 8
            << "\" text-anchor=\"middle\">" << p << " %</text>\n";
    }
    int y = kTop;
    for (const auto *row : asked) {
        const double share =
            static_cast<double>(row->overall.right) / static_cast<double>(row->overall.asked);
        const bool flagged = !row->flags.empty();
        out << "<text x=\"" << kLabel - 6 << "\" y=\"" << y + kBar - 2 << "\" text-anchor=\"end\">"
            << row->section << "." << row->place << "</text>"
            << "<rect class=\"bar" << (flagged ? " flagged" : "") << "\" x=\"" << kLabel
            << "\" y=\"" << y << "\" width=\"" << Fixed(kPlot * share, 1) << "\" height=\"" << kBar
            << "\"><title>" << row->section << "." << row->place << ": " << Percent(row->overall)
            << " % of " << row->overall.asked << "</title></rect>"
            << "<text x=\"" << kLabel + kPlot * share + 4 << "\" y=\"" << y + kBar - 2 << "\">"
            << Percent(row->overall) << "</text>\n";
        y += kBar + kGap;
    }
    out << "<line class=\"axis\" x1=\"" << kLabel << "\" y1=\"" << kTop - 4 << "\" x2=\"" << kLabel
        << "\" y2=\"" << height - 8 << "\"/>\n</svg></figure>\n";
    if (asked.size() == kChartBars) {
        char text[200];
        std::snprintf(text, sizeof text, std::string(T::kChartCut).c_str(), kChartBars);
        out << "<p class=\"note\">" << text << "</p>\n";
    }
}

} // namespace

void WriteItemsPage(const ItemStatistics &statistics, const std::vector<ItemStatistics::Row> &rows,
                    const std::vector<std::string> &logs, std::string_view title,
                    const NoteList &notes, std::ostream &out)
{
    using T = ItemTexts;
    // Nothing to fetch, nothing to run: the page stands alone, as the results page does.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n<title>"
        << HtmlTextUtf8(title) << "</title>\n<style>" << kPageStyle
        << "</style>\n</head>\n<body>\n<h1>" << HtmlTextUtf8(title) << "</h1>\n<p>" << T::kLogs
        << ":";
    for (const std::string &log : logs) {
        std::error_code ignored;
        out << " <code>" << HtmlTextUtf8(std::filesystem::absolute(log, ignored).string())
            << "</code>";
    }
    out << "</p>\n";
    if (notes.total)
        out << "<p class=\"note\">" << notes.total << " " << T::kSkipped << ".</p>\n";
    if (rows.empty()) {
        out << "<p>" << T::kNoTests << "</p>\n</body>\n</html>\n";
        return;
    }
    const bool flaggedOnly = rows.size() > kPageRows;
    if (flaggedOnly) {
        char text[300];
        std::snprintf(text, sizeof text, std::string(T::kTooMany).c_str(), kPageRows);
        out << "<p class=\"note\">" << text << "</p>\n";
    }
    bool anyText = false;
    for (const auto &row : rows)
        anyText = anyText || !row.text.empty();
    if (!anyText)
        out << "<p class=\"note\">" << T::kNotKnown << "</p>\n";

    std::size_t from = 0;
    while (from < rows.size()) {
        const std::string &fingerprint = rows[from].fingerprint;
        std::vector<const ItemStatistics::Row *> version;
        for (; from < rows.size() && rows[from].fingerprint == fingerprint; ++from)
            version.push_back(&rows[from]);
        std::uint64_t tests = 0;
        for (const auto &[name, count] : statistics.versions())
            if (name == fingerprint)
                tests = count;
        out << "<section class=\"version\">\n<h2>" << T::kBank << " " << HtmlTextUtf8(fingerprint)
            << ": " << tests << " " << T::kTests << "</h2>\n";
        WriteChart(out, version);
        out << "<table>\n<thead><tr><th rowspan=\"2\"><abbr title=\"" << T::kSectionPlace << "\">"
            << T::kNumber << "</abbr></th><th rowspan=\"2\">" << T::kQuestion
            << "</th><th rowspan=\"2\">" << T::kKey << "</th><th rowspan=\"2\">" << T::kAsked
            << "</th><th rowspan=\"2\">" << T::kRight << "</th><th colspan=\"3\">" << T::kByTier
            << "</th><th colspan=\"3\">" << T::kByBand << "</th><th rowspan=\"2\">"
            << T::kDiscriminationShort << "</th><th rowspan=\"2\">" << T::kMeanShort
            << "</th><th rowspan=\"2\">" << T::kWrong << "</th><th rowspan=\"2\">" << T::kFlags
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

int RunItems(const ItemsOptions &options, std::ostream &out, std::ostream &err)
{
    if (options.logs.empty())
        throw ToolError("usage: tavelin-results --items LOG... [--bank QUESTIONS ANSWERS]",
                        ErrorKind::Usage);
    if (options.output) {
        for (const std::string &log : options.logs)
            if (SameFile(log, *options.output))
                throw ToolError("the output must not replace the per-answer log " + log);
    }
    std::unique_ptr<BankTexts> bank;
    try {
        if (options.configuration) {
            Configuration read;
            ReadConfigurationFile(*options.configuration, read);
            // The program reads the names from its working folder, the folder of tavelin.ini.
            const std::filesystem::path folder =
                std::filesystem::path(*options.configuration).parent_path();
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
        throw ToolError(std::string("the bank cannot be read: ") + error.what());
    }

    ItemStatistics statistics;
    NoteList notes;
    ReadAnswersLogs(options.logs, statistics, notes);
    const std::vector<ItemStatistics::Row> rows = statistics.Rows(bank.get());
    const auto write = [&](std::ostream &to) {
        if (options.html) {
            WriteItemsPage(statistics, rows, options.logs, options.title, notes, to);
            return;
        }
        TableWriter table(to, options.format, options.bom, FormulaGuard::On, options.mark);
        WriteItemsTable(rows, table);
    };
    if (options.output) {
        ReplacingFile file(*options.output);
        write(file.stream());
        file.Commit();
    } else {
        write(out);
        FinishOutput(out, "standard output");
    }
    if (bank) {
        bool matched = false;
        for (const auto &[name, count] : statistics.versions())
            matched = matched || name == bank->fingerprint();
        if (!matched && statistics.tests() > 0)
            err << "note: no test in the logs used the bank given (fingerprint "
                << bank->fingerprint() << "); its questions are listed as never asked\n";
    }
    for (const std::string &note : notes.shown)
        err << note << "\n";
    if (notes.total > notes.shown.size())
        err << "... and " << notes.total - notes.shown.size() << " more\n";
    return static_cast<int>(notes.empty() ? ExitCode::Fine : ExitCode::Problems);
}

} // namespace tavelin::tools
