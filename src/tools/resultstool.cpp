/*
 * Runs the tavelin-results command line: it writes a results log as a table of tests or a summary,
 * or hands over to the web page or the question statistics. RunResultsTool calls Run and turns
 * exceptions into a message and an exit status. Run settles the mode and refuses options that do
 * not fit it; for a table it opens the log before the output, and Export then moves the records
 * from the ResultsLogReader to the TableWriter. Notes on the log collect in a NoteList on the way
 * and are printed after the table.
 */
#include "resultstool.h"

#include "classbands.h"
#include "commandline.h"
#include "fileio.h"
#include "htmlreport.h"
#include "itemsreport.h"
#include "replacingfile.h"
#include "resultslogreader.h"
#include "resultssummary.h"
#include "tablewriter.h"
#include "toolerror.h"
#include "translation.h"

#include <optional>
#include <string_view>

namespace tavelin::tools {
namespace {

using i18n::Format;
using i18n::N_;
using i18n::Tr;

// A column's heading: the log's label without its colon and padding ("Ф.И.О.: " gives "Ф.И.О.").
std::string Heading(std::string_view label)
{
    // Only the last colon and what follows it are cut off. For a label without a colon rfind gives
    // npos, and substr then keeps the label whole.
    label = label.substr(0, label.rfind(':'));
    // If nothing but blanks is left, find_last_not_of gives npos; adding 1 wraps it to 0, and the
    // heading is empty.
    return std::string(label.substr(0, label.find_last_not_of(' ') + 1));
}

// Tests are written row by row as the log is read; a Summary is written only after the log's last
// record, since a median needs all the scores of its group.
enum class Listing { Tests, Summary };

// What Export is to write. `grades` means two things: for Tests it adds the best possible score
// and the share of it, for Summary it groups by the number of questions as well. `byClass` acts on
// a Summary only, and Run refuses it without one.
struct ExportOptions {
    Listing listing = Listing::Tests;
    bool grades = false;
    bool byClass = false;
};

// Reads the log to its end and writes one table from it. Records come from log.Next, which adds a
// note to `notes` for what it skips, so both listings count the same records. The caller owns the
// table and its stream, and has to commit or finish the output itself.
void Export(ResultsLogReader &log, TableWriter &table, const ExportOptions &options,
            NoteList &notes)
{
    const bool summary = options.listing == Listing::Summary;
    // The braces fill SummaryGrouping by position, byClass first and byQuestionCount second, so a
    // change in the order of its fields has to be made here too. For a listing of tests the object
    // simply stays empty.
    ResultsSummary scores({options.byClass, options.grades});
    // The headings follow the order of kResultLabels, while the cells below are added one by one
    // by hand. The two orders have to agree, and each column added here needs its cell in every
    // row. The summary's headings come from ResultsSummary::Write.
    if (!summary) {
        // The log's own labels, in every language: what the program and the teachers call them.
        for (std::string_view label : kResultLabels)
            table.AddUtf8(Heading(label));
        if (options.grades) {
            // Russian in every language, like the log's labels before them: a spreadsheet's data
            // headings, not messages.
            table.AddUtf8("Лучший возможный");
            table.AddUtf8("Доля, %");
        }
        table.EndRow();
    }
    ResultRecord record;
    // One record object is filled again on each turn, so nothing of it may be kept by reference
    // past the turn.
    while (log.Next(record, notes)) {
        if (summary) {
            scores.Add(record);
            continue;
        }
        table.AddText(record.Date);
        table.AddText(record.Time);
        table.AddText(record.Name);
        table.AddText(record.ClassBand);
        table.AddText(record.ThirdField);
        table.AddNumber(record.QuestionCount);
        table.AddNumber(record.Score);
        if (options.grades) {
            const int level = ClassBands::LevelOf(record.ClassBand);
            // A band that LevelOf does not know gives 0 here, which the test below takes as "no
            // best score". The same test keeps a best score of 0 out of the division.
            const std::int64_t best =
                level ? ClassBands::BestPossibleScore(level, record.QuestionCount) : 0;
            if (best > 0) {
                table.AddNumber(best);
                // Whole percent, rounded to the nearest with halves going up: adding `best` before
                // dividing by twice `best` adds one half. A score of 14 out of 19 gives (2800 +
                // 19) / 38 = 74, where the exact share is 73.68. The 64-bit factor keeps the
                // product from overflowing 32 bits.
                table.AddNumber((record.Score * std::int64_t{200} + best) / (2 * best));
            } else {
                // Two empty cells, so that the row is as wide as the headings.
                table.AddNumber(std::string_view());
                table.AddNumber(std::string_view());
            }
        }
        table.EndRow();
    }
    if (summary)
        scores.Write(table);
    // Flushed before control goes back, since the caller then commits the file or finishes
    // standard output.
    table.Flush();
}

// Turns the command line into ItemsOptions for RunItems and returns its exit status. The option
// checks here come before RunItems is called, so a command line refused here raises a usage error
// before any work on the logs begins. Options left out stay empty or keep the default that
// ItemsOptions gives them.
int RunItemsCommand(const CommandLine &line, std::ostream &out, std::ostream &err)
{
    // The command line accepts the options of all modes together, so each mode has to refuse by
    // name those it has no use for; otherwise they would be ignored without a word.
    for (std::string_view other : {"--summary", "--grades", "--by-class", "--no-protect"}) {
        if (line.Has(other))
            throw ToolError(Format(Tr("--items makes its own table: leave out %1"), other),
                            ErrorKind::Usage);
    }
    ItemsOptions options;
    options.logs = line.operands();
    options.questionFile = line.Value("--questions");
    options.answerList = line.Value("--answer-list");
    options.configuration = line.Value("--config");
    // The two sides differ when exactly one of the files is named. Both together or neither
    // passes.
    if (options.questionFile.has_value() != options.answerList.has_value())
        throw ToolError(Tr("--questions and --answer-list go together"), ErrorKind::Usage);
    // After the check above the question file stands for the pair, so testing it alone is enough.
    if (options.configuration && options.questionFile)
        throw ToolError(Tr("choose one of --config and --questions/--answer-list"),
                        ErrorKind::Usage);
    options.html = line.Has("--html");
    if (options.html) {
        for (std::string_view table :
             {"--csv", "--tsv", "--separator", "--no-bom", "--decimal-comma", "--decimal-point"}) {
            if (line.Has(table))
                throw ToolError(Format(Tr("--html makes a page, not a table: leave out %1"), table),
                                ErrorKind::Usage);
        }
        // An empty or blank title counts as none given: options.title is then left as ItemsOptions
        // set it, and the page keeps its default heading.
        const std::string title = line.Value("--title").value_or("");
        if (title.find_first_not_of(" \t") != std::string::npos)
            options.title = title;
    } else if (line.Has("--title")) {
        throw ToolError(Tr("--title goes with --html"), ErrorKind::Usage);
    }
    if (line.Has("--csv") && line.Has("--tsv"))
        throw ToolError(Tr("choose one of --csv and --tsv"), ErrorKind::Usage);
    options.format = line.Has("--tsv") ? TableFormat::Tsv : TableFormat::Csv;
    if (const auto separator = line.Value("--separator")) {
        if (*separator == ";")
            options.format = TableFormat::CsvSemicolon;
        else if (*separator != "," || line.Has("--tsv"))
            throw ToolError(Tr("--separator takes ';' or ',' and goes with CSV"), ErrorKind::Usage);
    }
    options.mark = line.Has("--decimal-comma")                   ? DecimalMark::Comma
                   : line.Has("--decimal-point")                 ? DecimalMark::Point
                   : options.format == TableFormat::CsvSemicolon ? DecimalMark::Comma
                                                                 : DecimalMark::Point;
    options.bom = line.Has("--no-bom") ? ByteOrderMark::Omit : ByteOrderMark::Write;
    options.output = line.Value("-o");
    return RunItems(options, out, err);
}

// Picks one of the modes in a fixed order: version, help, --items, --html, and the table when none
// of these is asked for. Each of the earlier ones returns, so the code after it need not think of
// it again. Wrong usage is raised as a ToolError for RunResultsTool to print; the value returned
// is the exit status.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    // The first list holds the options that take a value, read with Value, and the second the
    // plain switches, asked for with Has. A new option has to go into the right list, and also
    // into the checks of the modes that cannot use it.
    const CommandLine line(
        args, {"-o", "--separator", "--title", "--questions", "--answer-list", "--config"},
        {"-h", "--help", "--version", "--csv", "--tsv", "--summary", "--no-bom", "--no-protect",
         "--grades", "--by-class", "--html", "--decimal-comma", "--decimal-point", "--items"});
    // Version and help are answered before the modes check their options, so they work beside
    // options that would not go together and without a log.
    if (line.Has("--version")) {
        out << "tavelin-results " << TAVELIN_VERSION << "\n";
        return static_cast<int>(ExitCode::Fine);
    }
    if (line.Has("--help") || line.Has("-h")) {
        out << i18n::RenderHelp(ResultsHelp());
        return static_cast<int>(ExitCode::Fine);
    }
    // Has to come before the loop below, which refuses the bank options for every other mode.
    if (line.Has("--items"))
        return RunItemsCommand(line, out, err);
    for (std::string_view bankOption : {"--questions", "--answer-list", "--config"}) {
        if (line.Has(bankOption))
            throw ToolError(Format(Tr("%1 goes with --items"), bankOption), ErrorKind::Usage);
    }
    if (line.Has("--html")) {
        // Every table option is named here, --summary and --grades too: the page has its own
        // summary and best possible scores. An option added for tables only belongs in this list
        // as well.
        for (std::string_view table :
             {"--csv", "--tsv", "--summary", "--no-bom", "--no-protect", "--grades", "--by-class",
              "--separator", "--decimal-comma", "--decimal-point"}) {
            if (line.Has(table))
                throw ToolError(Format(Tr("--html makes a page, not a table: leave out %1"), table),
                                ErrorKind::Usage);
        }
        if (line.operands().empty())
            throw ToolError(
                Format(Tr("usage: %1"), "tavelin-results LOG... --html [--title TEXT] [-o FILE]"),
                ErrorKind::Usage);
        // A blank title would leave the page without a heading.
        std::string title = line.Value("--title").value_or("");
        if (title.find_first_not_of(" \t") == std::string::npos)
            title = HtmlReport::kDefaultTitle;
        return RunHtmlReport(line.operands(), line.Value("-o"), out, err, title);
    }
    if (line.Has("--title"))
        throw ToolError(Tr("--title goes with --html"), ErrorKind::Usage);
    // A table is made from exactly one log, and operands()[0] below relies on this check. Several
    // logs are taken only with --html or --items.
    if (line.operands().size() != 1)
        throw ToolError(Format(Tr("usage: %1"), "tavelin-results LOG [--csv | --tsv] [-o FILE]"),
                        ErrorKind::Usage);
    if (line.Has("--csv") && line.Has("--tsv"))
        throw ToolError(Tr("choose one of --csv and --tsv"), ErrorKind::Usage);
    const std::string &logPath = line.operands()[0];
    const auto output = line.Value("-o");
    // Done before the output is opened: with the same file named twice, the finished table would
    // take the place of the log and its records would be lost.
    if (output && SameFile(logPath, *output))
        throw ToolError(Format(Tr("the table must not replace the results log %1"), logPath));

    TableFormat format = line.Has("--tsv") ? TableFormat::Tsv : TableFormat::Csv;
    // A comma is accepted although it changes nothing, being what CSV uses anyway. Any separator
    // beside --tsv is refused, even the comma, and so is any other text, such as a tab or two
    // semicolons.
    if (const auto separator = line.Value("--separator")) {
        if (line.Has("--tsv"))
            throw ToolError(Tr("--separator goes with CSV, not with --tsv"), ErrorKind::Usage);
        if (*separator == ";")
            format = TableFormat::CsvSemicolon;
        else if (*separator != ",")
            throw ToolError(Format(Tr("--separator takes ';' or ',', not \"%1\""), *separator),
                            ErrorKind::Usage);
    }
    if (line.Has("--decimal-comma") && line.Has("--decimal-point"))
        throw ToolError(Tr("choose one of --decimal-comma and --decimal-point"), ErrorKind::Usage);
    // Semicolons are what a decimal-comma locale's spreadsheet splits at, so they bring the comma.
    const DecimalMark mark = line.Has("--decimal-comma")           ? DecimalMark::Comma
                             : line.Has("--decimal-point")         ? DecimalMark::Point
                             : format == TableFormat::CsvSemicolon ? DecimalMark::Comma
                                                                   : DecimalMark::Point;
    // The listing of tests already has the typed class as a column, so there is nothing to group.
    // --grades needs no such check, as it has a meaning in both listings.
    if (line.Has("--by-class") && !line.Has("--summary"))
        throw ToolError(Tr("--by-class goes with --summary"), ErrorKind::Usage);
    const ByteOrderMark bom = line.Has("--no-bom") ? ByteOrderMark::Omit : ByteOrderMark::Write;
    // The guard is on unless switched off by name, because the names and classes in the log are
    // typed by pupils, and a spreadsheet would run a text such as =1+1 as a formula.
    const FormulaGuard guard = line.Has("--no-protect") ? FormulaGuard::Off : FormulaGuard::On;
    ExportOptions options;
    options.listing = line.Has("--summary") ? Listing::Summary : Listing::Tests;
    options.grades = line.Has("--grades");
    options.byClass = line.Has("--by-class");

    // Checked before the log is opened, so that a device, a FIFO or a file above the limit is
    // turned down before any reading starts.
    RequireRegularInput(logPath, limits::kResultsLogBytes);
    // The reader is made before the output file, and raises ToolError when the log cannot be
    // opened. A wrong log name therefore ends the run with nothing done to an earlier table.
    ResultsLogReader log(logPath);
    NoteList notes;
    if (output) {
        // The table goes to the ReplacingFile's own stream, and the file named with -o is replaced
        // only by Commit. If Export raises an error, Commit is not reached and an earlier table
        // stays as it was.
        ReplacingFile file(*output);
        {
            // The inner block ends the writer's life before Commit, so that nothing can write to
            // the stream once the file is put in place.
            TableWriter table(file.stream(), format, bom, guard, mark);
            Export(log, table, options, notes);
        }
        file.Commit();
    } else {
        TableWriter table(out, format, bom, guard, mark);
        Export(log, table, options, notes);
        // Finished before the notes are printed, so a table that could not be written in full ends
        // as an error and not with the status for a good run.
        FinishOutput(out, "standard output");
    }
    // Notes go to the error stream, and only after the table, so they cannot mix with a table on
    // standard output. Each already holds its line number; the log's path is put in front.
    for (const std::string &note : notes.shown)
        err << logPath << ", " << note << "\n";
    // `shown` holds only the first notes while `total` counts them all: with 130 notes and 100 of
    // them shown, the last line speaks of 30 more.
    if (notes.total > notes.shown.size()) {
        // TRANSLATORS: after the first hundred notes on the log, how many more there were.
        err << i18n::Trn("... and %n more note", "... and %n more notes",
                         notes.total - notes.shown.size())
            << "\n";
    }
    // The table is complete in both cases. Problems only says that something was noted on the way,
    // so a script can tell a log read without a note from one that needs a look.
    return static_cast<int>(notes.empty() ? ExitCode::Fine : ExitCode::Problems);
}

} // namespace

// The outer edge of the tool: errors derived from std::exception end here as one message on `err`
// and the status Unusable, so a caller need not catch them. Both streams are passed in and stay
// the caller's.
int RunResultsTool(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    try {
        const int code = Run(args, out, err);
        // Covers what every mode wrote to `out`, help and version included. It stands inside the
        // try and before the return, so a failed write, say to a full disk, replaces the code that
        // Run gave.
        FinishOutput(out, "standard output");
        return code;
    } catch (const ToolError &error) {
        err << "tavelin-results: " << error.what() << "\n";
        // The pointer to the help is added only for a wrong command line; for a log that cannot be
        // read it would be of no use.
        if (error.kind() == ErrorKind::Usage)
            err << Format(Tr("Try: %1"), "tavelin-results --help") << "\n";
        return static_cast<int>(ExitCode::Unusable);
    } catch (const std::exception &error) {
        // Other errors, such as those the standard library raises, have no kind to ask for, so
        // they get no hint about usage.
        err << "tavelin-results: " << DescribeError(error) << "\n";
        return static_cast<int>(ExitCode::Unusable);
    }
}

// The help as data, which Run hands to RenderHelp. N_ only marks a text for translation and leaves
// it as it is, so the document does not depend on the language at the time it is built. Command
// lines and option names are not marked and stay the same in every language. An option added in
// Run should get its entry here, in the usage lines as well where it fits.
const i18n::HelpDocument &ResultsHelp()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. A nullptr in place of a heading or an option name stands for a plain paragraph. The
    // named fields have to stay in the order HelpDocument declares them, as C++ demands of
    // designated initialisers.
    static const i18n::HelpDocument document{
        .program = "tavelin-results",
        .summary = N_("Tavelin's results log as a spreadsheet table or a web page"),
        .usage =
            {
                "tavelin-results LOG [--csv | --tsv] [--separator ';'] [--grades]\n"
                "                    [--summary [--by-class]] [-o FILE] [--no-bom]\n"
                "                    [--no-protect] [--decimal-comma | --decimal-point]",
                "tavelin-results LOG... --html [--title TEXT] [-o FILE]",
                "tavelin-results --items ANSWERSLOG... [--questions FILE --answer-list FILE |\n"
                "                    --config INI] [--csv | --tsv | --separator ';'] [--no-bom]\n"
                "                    [--decimal-comma | --decimal-point]\n"
                "                    [--html [--title TEXT]] [-o FILE]",
                "tavelin-results -h | --help | --version",
            },
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   // TRANSLATORS: the second paragraph is the log's own labels, which stay as
                   // they are in every language.
                   N_("Tavelin appends a record of eight lines to its results log after every "
                      "test. This tool turns the log into a table that a spreadsheet program "
                      "opens directly: one row per test, with the columns of the log's own "
                      "labels:\n\n"
                      "  Дата, Время, Ф.И.О., Класс, ЮГП, Количество вопросов, Результат\n\n"
                      "that is the date, the time, the pupil's name, the class band (6-7, 8-9 or "
                      "10-11), the class the pupil typed in the field \"ЮГП\", the number of "
                      "questions and the score. Damaged records, and scores that no test can "
                      "reach, are reported on standard error with their line numbers and left "
                      "out; all other records are exported.\n\n"
                      "Some spreadsheet programs take the class bands 6-7, 8-9 and 10-11 for "
                      "dates when they open a CSV file directly; import the file instead and mark "
                      "the class column as text.")}}},
                {N_("Options"),
                 {
                     {"--csv",
                      N_("comma-separated values (the default): fields holding a comma, a quote, "
                         "a line break or a leading or trailing blank are put in quotes, and a "
                         "quote inside is doubled; every row ends with CR LF.")},
                     {"--tsv", N_("the same with tabs between the fields.")},
                     {"--separator ';'",
                      N_("CSV with semicolons between the fields. A spreadsheet set up for "
                         "Russian (or any language whose decimal separator is the comma) splits "
                         "only such a file into columns when it is opened directly; with English "
                         "settings keep the comma. Decimals (the median of --summary) then use "
                         "the decimal comma: 8,5.")},
                     {"--decimal-comma, --decimal-point",
                      N_("write decimals as 8,5 or as 8.5 whatever the separator (the point is "
                         "the default except with --separator ';'). With the comma in a "
                         "comma-separated table such a number is quoted.")},
                     {"--grades",
                      N_("two more columns: the best possible score of the test (every answer "
                         "right; it depends on the class band and the number of questions: for "
                         "10 questions 10 in 6-7, 19 in 8-9, 27 in 10-11) and the score as a "
                         "share of it, in whole percent. With --summary: one row per class band "
                         "and number of questions, with its best possible score.")},
                     {"--summary",
                      N_("instead of the tests, one row per class band: the number of tests and "
                         "the lowest, median and highest score. The median of an even number of "
                         "tests is the mean of the two middle scores.")},
                     {"--by-class",
                      N_("with --summary: one row per class the pupils typed in the field "
                         "\"ЮГП\" as well. \"7А\", \"7а\", \"7 А\" and \"7A\" (Latin A) are one "
                         "class: shown as first typed, the other spellings in the last column; "
                         "classes in the order of their numbers (7 before 11).")},
                     {"-o FILE",
                      N_("write to FILE (replaced only once it is complete; a symbolic link is "
                         "followed and the file it leads to is replaced) instead of standard "
                         "output. FILE may also be a device such as /dev/stdout, or a FIFO that "
                         "is being read.")},
                     {"--html",
                      N_("instead of a table, one web page (UTF-8, in Russian) that any browser "
                         "opens and prints without anything else: per class band and number of "
                         "questions the number of tests, the lowest, median, mean and highest "
                         "score, the best possible score and each as a share of it, a histogram "
                         "of the scores, then every test and the records that were skipped. "
                         "Several logs may be given; the page takes them all. Beyond 20000 tests "
                         "the page shows the summary and histograms only. The tests come sorted "
                         "by class band, class and name; the page names each log by its full "
                         "path and fits an A4 page in portrait when printed.")},
                     {"--title TEXT",
                      N_("with --html: the page's title and heading (by default \"Результаты "
                         "тестирования\").")},
                     {"--no-bom",
                      N_("the table is UTF-8 and starts with a byte order mark, which lets "
                         "spreadsheet programs recognise it and show Cyrillic correctly; leave "
                         "the mark out for other programs.")},
                     {"--no-protect",
                      N_("a name or other text that starts with =, +, - or @ (also after blanks, "
                         "tabs or no-break spaces) would be run as a formula by a spreadsheet "
                         "program, so it is written with an apostrophe in front ('=...); this "
                         "option writes texts as they are.")},
                     {"-h, --help", N_("show this text and exit")},
                     {"--version", N_("show the program's version and exit")},
                 }},
                {N_("Question statistics"),
                 {
                     {"--items",
                      N_("the operands are per-answer logs (tavelin-answers.csv, which the "
                         "program writes beside the results log when the teacher has put an "
                         "empty file of that name there). One row per question of each bank "
                         "version (told apart by the bank's fingerprint): times asked, share "
                         "right overall, per tier and per class band, the discrimination index "
                         "(point-biserial, against the rest of the pupil's score), the mean "
                         "time, the wrong answers chosen most, and the flags \"probably a wrong "
                         "answer key\", \"too easy\" and \"too hard\" for a tier, and \"never "
                         "asked\". The table options --csv, --tsv, --separator, --decimal-comma, "
                         "--decimal-point and --no-bom apply. With --html, a web page with a "
                         "chart of the share right per question instead.")},
                     {"--questions FILE, --answer-list FILE",
                      N_("with --items: the bank's question file and answer list, for the texts "
                         "of the questions and answers, and for the questions never asked.")},
                     {"--config INI", N_("with --items: the bank named by this tavelin.ini.")},
                 }},
                {N_("The results log"),
                 {{nullptr,
                   N_("The log is read as Windows-1251, up to an end-of-file mark (byte 26) if "
                      "it has one. It must be a regular file of at most 256 MiB (not a device or "
                      "a FIFO).\n\n"
                      "A log that an editor saved again in UTF-8 is recognised and read as such, "
                      "with a note: the program goes on appending Windows-1251 to it, so save it "
                      "back as Windows-1251. Each line is judged on its own, so a log that holds "
                      "both is read whole, and the note names the UTF-8 lines.\n\n"
                      "A record that is damaged (a line missing, a label changed by hand, a count "
                      "that is not a number) is reported with its line number and left out. A "
                      "score that no test can reach (above the best possible score of its class "
                      "band and number of questions, or below 0) is reported like a damaged "
                      "record and left out. A record repeated whole (all eight lines, as a "
                      "record kept after a crash may be written twice) is counted once and "
                      "reported with the line of its first copy.")}}},
                {N_("Exit status"),
                 {
                     {"0", N_("done, nothing to report")},
                     {"1", N_("done, but something was reported on standard error: damaged "
                              "records or stray lines were left out, a repeated record was "
                              "counted once, or the log was read as UTF-8")},
                     {"2", N_("nothing done: the log could not be read, the table could not be "
                              "written in full, or the command line is wrong")},
                 }},
                {N_("Example"),
                 {
                     {nullptr, N_("A table for a spreadsheet program:\n\n"
                                  "  tavelin-results results.txt -o results.csv")},
                     {nullptr, N_("The same with the best possible scores, for a spreadsheet "
                                  "set up for Russian:\n\n"
                                  "  tavelin-results results.txt --grades --separator ';' -o "
                                  "results.csv")},
                     {nullptr, N_("The summary per class and number of questions:\n\n"
                                  "  tavelin-results results.txt --summary --by-class --grades")},
                     {nullptr, N_("One page for the logs of two classes:\n\n"
                                  "  tavelin-results 7a/results.txt 7b/results.txt --html -o "
                                  "results.html")},
                     {nullptr, N_("The statistics of each question, with the texts of the bank "
                                  "that a tavelin.ini names:\n\n"
                                  "  tavelin-results --items 7a/tavelin-answers.csv \\\n"
                                  "      --config 7a/tavelin.ini --html -o items.html")},
                 }},
            },
        .seeAlso = {"tavelin(1)", "tavelin-bank(1)"},
    };
    return document;
}

} // namespace tavelin::tools
