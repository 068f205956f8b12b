/*
 * Builds results logs as raw bytes, puts them through the results tool or the log readers, and
 * compares what comes out with text spelt out in full. A log starts as LogRecord values in UTF-8,
 * which Record turns into Windows-1251 bytes and TempDir puts on disk. ToolRun::Results then gives
 * the exit code, output and error text of a whole run, while the reader and parser tests look at
 * single records and their notes. Tables and messages come out in UTF-8 but a record's fields stay
 * in Windows-1251, so Cyrillic fields are converted before they are compared.
 */
#include "cp1251.h"
#include "languagescope.h"
#include "resultrecord.h"
#include "resultslogreader.h"
#include "resultssummary.h"
#include "scriptedclock.h"
#include "tablewriter.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::ScriptedClock;
using testsupport::TempDir;

// The eighth and last line of a record. Its length belongs to the log's format, as the note
// "should be a line of 46 dashes" shows, so it can change only together with the reader and
// writer.
const std::string kDashes(46, '-');
// The UTF-8 byte order mark. The tool's tables begin with it unless --no-bom is given, so expected
// output must carry it too.
const std::string kBom = "\xEF\xBB\xBF";
// Column titles in the order of a record's lines. They are kept apart from the mark because the
// two are separate choices of the tool.
const std::string kHeader = "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n";

// The values of one record, all text, so that a test can put "abc" or " 10" where a number
// belongs. The defaults make a record that is accepted: 7 is a possible score for 10 questions in
// band 6-7. Designated initializers must name the fields in the order they are declared here.
struct LogRecord {
    std::string date = "01.02.2024";
    std::string time = "09:15:00";
    std::string name = "Иванов Пётр";
    std::string classBand = "6-7";
    std::string third = "5А";
    std::string count = "10";
    std::string score = "7";
};

// The lines of a record as the program writes them, in UTF-8, without line ends.
std::vector<std::string> RecordLines(const LogRecord &r)
{
    // The labels count to the byte. In Windows-1251 the first five take 8 bytes each and the two
    // long ones 21, blanks included; tests that cut a record at a byte offset depend on this.
    return {"Дата  : " + r.date,
            "Время : " + r.time,
            "Ф.И.О.: " + r.name,
            "Класс : " + r.classBand,
            "ЮГП   : " + r.third,
            "Количество вопросов: " + r.count,
            "Результат          : " + r.score,
            kDashes};
}

// A record as the log holds it: Windows-1251, every line ended with CR LF; `leaveOut` drops a
// line (1 to 8).
std::string Record(const LogRecord &r, std::size_t leaveOut = 0)
{
    // The text is put together in UTF-8 and converted once at the end. With the default leaveOut
    // of 0 no line is dropped, because i + 1 starts at 1.
    std::string utf8;
    const auto lines = RecordLines(r);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 != leaveOut)
            utf8 += lines[i] + "\r\n";
    }
    // The result is dereferenced at once, so the values given to a test record must keep to
    // characters that Windows-1251 has.
    return *Utf8ToCp1251(utf8);
}

// For log text outside a record, and for the expected value of a field, which the reader hands
// over in the log's own encoding.
std::string Cp(std::string_view utf8)
{
    return *Utf8ToCp1251(utf8);
}

// Records that differ in the name alone: the list of names read then tells which records of a log
// came through, and in what order.
std::string Named(std::string name)
{
    return Record({.name = std::move(name)});
}

// The whole output and the whole error text are compared, so an extra row or a needless note fails
// the test as surely as a lost one.
TEST(ResultsExport, TwoRecordsADamagedOneAndAnEndMarkGiveTheExactCsv)
{
    TempDir dir;
    // The first name needs CSV quoting, the second record lacks its class line, and the third
    // holds a formula. The score of 21 for 12 questions must be accepted in band 10-11, though in
    // band 6-7 it would be too high. The closing byte 26 ends the text and earns no note.
    const std::string log = dir.Write("results.log", Record({.name = "Иванов, Пётр \"Петя\""}) +
                                                         Record({.name = "Петров"}, 4) +
                                                         Record({.date = "02.02.2024",
                                                                 .time = "10:40:12",
                                                                 .name = "Сидорова Анна",
                                                                 .classBand = "10-11",
                                                                 .third = "=SUM(A1)",
                                                                 .count = "12",
                                                                 .score = "21"}) +
                                                         "\x1A");
    const ToolRun run = ToolRun::Results({log});
    // Code 1 means that the table was written but there was something to report; the two good
    // records still reach the output.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, kBom + kHeader +
                           "01.02.2024,09:15:00,\"Иванов, Пётр \"\"Петя\"\"\",6-7,5А,10,7\r\n"
                           "02.02.2024,10:40:12,Сидорова Анна,10-11,'=SUM(A1),12,21\r\n");
    EXPECT_EQ(run.err, log + ", line 9: damaged record skipped (line 12 should begin with "
                             "\"Класс : \")\n");
}

// Shows how the reader finds its way back after damage: whatever is wrong with one record, the
// next whole one must still be read, and the note must name the lines as an editor counts them.
TEST(ResultsExport, DamagedRecordsAndStrayLines)
{
    struct Row {
        const char *name;
        std::string log;
        std::vector<std::string> names; // of the records read, in UTF-8
        // Beginnings of the notes, in order. The number of notes must match exactly, but the
        // wording after the given part is left open.
        std::vector<std::string> notes;
    };
    const std::string a = Named("A");
    const std::string b = Named("B");
    // Stripping one byte of every CR LF pair gives the same two records with a single kind of line
    // end. No value holds a CR or LF, so nothing else changes.
    std::string lfOnly = a + b;
    std::erase(lfOnly, '\r');
    std::string crOnly = a + b;
    std::erase(crOnly, '\n');
    const Row rows[] = {
        {"an empty log", "", {}, {}},
        {"a wrong label",
         Cp("Дата  : 1\r\nВремя : 2\r\nФИО   : X\r\n") + Cp("Класс : 6-7\r\n") +
             Cp("ЮГП   : 1\r\nКоличество вопросов: 1\r\nРезультат          : 1\r\n") + kDashes +
             "\r\n" + b,
         {"B"},
         {"line 1: damaged record skipped (line 3 should begin with \"Ф.И.О.: \")"}},
        {"the first line missing",
         Record({}, 1) + b,
         {"B"},
         {"lines 1 to 7: not part of a record, skipped"}},
        {"a line in the middle missing",
         a + Record({}, 6) + b,
         {"A", "B"},
         {"line 9: damaged record skipped (line 14 should begin with \"Количество вопросов: \")"}},
        {"a score that is not a number",
         Record({.score = "abc"}) + b,
         {"B"},
         {"line 1: damaged record skipped (line 7: \"abc\" is not a number)"}},
        {"a question count with a blank",
         Record({.count = " 10"}) + b,
         {"B"},
         {"line 1: damaged record skipped (line 6: \" 10\" is not a number)"}},
        {"the dashes missing before the next record",
         Record({}, 8) + b,
         {"B"},
         {"line 1: damaged record skipped (line 8 should be a line of 46 dashes)"}},
        {"an extra line before the dashes",
         a.substr(0, a.size() - kDashes.size() - 2) + "extra\r\n" + kDashes + "\r\n" + b,
         {"B"},
         {"line 1: damaged record skipped (line 8 should be a line of 46 dashes)"}},
        {"the log ends inside a record",
         a + Record({}).substr(0, 59),
         {"A"},
         {"line 9: damaged record skipped (the log ends after line 11, before the line "
          "\"Класс : \")"}},
        {"the log ends before the dashes",
         a + Record({}, 8),
         {"A"},
         {"line 9: damaged record skipped (the log ends after line 15, before the line of "
          "dashes)"}},
        {"stray and blank lines between records",
         a + "\r\n \r\nhello\r\nworld\r\n" + b,
         {"A", "B"},
         {"lines 11 to 12: not part of a record, skipped"}},
        {"no line end after the last record", a + b.substr(0, b.size() - 2), {"A", "B"}, {}},
        {"a record joined to a line without its line end",
         a.substr(0, a.size() - 2) + b,
         {"A", "B"},
         {}},
        {"text joined to the first record",
         Cp("Журнал") + a,
         {"A"},
         {"line 1: text before the record's first line ignored: \"Журнал\""}},
        {"line ends of LF only", lfOnly, {"A", "B"}, {}},
        {"line ends of CR only", crOnly, {"A", "B"}, {}},
        {"records after an end-of-file mark",
         a + "\x1A" + b,
         {"A"},
         {"line 9: the text ends at an end-of-file mark (byte 26); what follows it was not "
          "read"}},
        {"padding after an end-of-file mark", a + "\x1A\x1A\r\n\x1A", {"A"}, {}},
        {"an end-of-file mark inside a record",
         a + b.substr(0, 30) + "\x1A" + b,
         {"A"},
         {"line 9: damaged record skipped (the log ends after line 10",
          "line 10: the text ends at an end-of-file mark"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        ResultsLogReader reader(dir.Write("results.log", row.log));
        NoteList notes;
        std::vector<std::string> names;
        ResultRecord record;
        // Next returns false at the end of the log, not at a damaged record: it skips that one,
        // adds a note and goes on to the next good record within the same call.
        while (reader.Next(record, notes))
            names.push_back(Cp1251ToUtf8(record.Name));
        EXPECT_EQ(names, row.names);
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(notes.shown.size(), row.notes.size())
            << (notes.shown.empty() ? "" : notes.shown[0]);
        for (std::size_t i = 0; i < row.notes.size(); ++i)
            EXPECT_TRUE(notes.shown[i].starts_with(row.notes[i])) << notes.shown[i];
    }
}

// The reader judges labels and the two numbers, not the form of the other values: a date or time
// written another way, blanks around a name and an empty field all pass through unchanged.
TEST(ResultsExport, RecordValuesAreKeptAsWritten)
{
    TempDir dir;
    ResultsLogReader reader(dir.Write("results.log", Record({.date = "2024-02-01",
                                                             .time = "9:05:00 PM",
                                                             .name = "  Петров  ",
                                                             .classBand = "8-9",
                                                             .third = "",
                                                             .count = "-3",
                                                             .score = "0"})));
    NoteList notes;
    ResultRecord record;
    ASSERT_TRUE(reader.Next(record, notes));
    // The line on which the last record returned begins, not how far the reader has got: eight
    // lines have been read here and the answer is still 1.
    EXPECT_EQ(reader.line(), 1u);
    EXPECT_EQ(record.Date, "2024-02-01");
    EXPECT_EQ(record.Time, "9:05:00 PM");
    EXPECT_EQ(record.Name, Cp("  Петров  "));
    EXPECT_EQ(record.ClassBand, "8-9");
    EXPECT_EQ(record.ThirdField, "");
    EXPECT_EQ(record.QuestionCount, -3);
    EXPECT_EQ(record.Score, 0);
    // The second call finds the end of the log. The check for notes comes after it, so that
    // anything said about the end counts as well.
    EXPECT_FALSE(reader.Next(record, notes));
    EXPECT_TRUE(notes.empty());
}

// Writes with AppendResultRecord and reads back with the parser, so the two must agree on labels,
// encoding, line count and number format without this test knowing the bytes between them.
TEST(ResultsRoundTrip, TheProgramsRecordsReadBackTheSame)
{
    // The ends of the 32-bit range. The lowest value has no positive counterpart, so code that
    // reads the digits first and then changes the sign would overflow on it.
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // Date and Time stay unset on purpose: the writer takes both from its clock.
    const auto entry = [](std::string name, std::string band, std::string third, std::int32_t count,
                          std::int32_t score) {
        ResultRecord record;
        record.Name = std::move(name);
        record.ClassBand = std::move(band);
        record.ThirdField = std::move(third);
        record.QuestionCount = count;
        record.Score = score;
        return record;
    };
    // Names that look like the log's own structure, a date label and a full line of dashes, must
    // not confuse the parser. They stand behind the name's label, so neither begins a line.
    const ResultRecord entries[] = {
        entry(Cp("Иванов Пётр"), "6-7", Cp("5А"), 10, 7),
        entry("", "", "", 0, 0),
        entry(Cp("  Петров, Пётр \"Петя\" "), "10-11", Cp("№ 5 «Б», ёж"), kMax, kMin),
        entry(Cp("Дата  : 01.01.2000"), "8-9", "=SUM(A1)", kMin, kMax),
        entry(kDashes, "8-9", "\"\"", -1, 1),
    };
    // Each record reads the clock twice; the last one across midnight.
    ScriptedClock clock{1700000000, 1700000000, 1700003600, 1700003601, 1700006399, 1700006401};
    TempDir dir;
    // The log is created empty first, since appending is all that the program does to it.
    const std::string log = dir.Write("results.log", "");
    for (const ResultRecord &written : entries)
        AppendResultRecord(log, written, clock);

    // The same script as the writer's clock, so the n-th reading here equals the n-th reading
    // during writing. In UTC, 1700006399 is 23:59:59 and 1700006401 is two seconds later on the
    // next day, so that record's date and time come from different days.
    ScriptedClock again{1700000000, 1700000000, 1700003600, 1700003601, 1700006399, 1700006401};
    // Read by the engine's parser: the reader above it skips the scores no test reaches, and
    // these extremes are about the bytes of the log.
    ResultsLogParser parser(log);
    // The parser reports through a callback instead of a list; a plain count is enough, as no note
    // at all is expected.
    std::size_t notes = 0;
    const auto noted = [&notes](const ResultsLogNote &) {
        ++notes;
    };
    std::size_t line = 0;
    std::size_t firstLine = 1;
    for (const ResultRecord &written : entries) {
        SCOPED_TRACE(firstLine);
        // The date must be taken before the time, in the writer's order, or every later reading
        // would be off by one.
        const std::string date = FormatLocalDate(again.Now());
        const std::string time = FormatLocalTime(again.Now());
        ResultRecord record;
        ASSERT_TRUE(parser.Next(record, line, noted));
        EXPECT_EQ(line, firstLine);
        // Without this, a formatter that returned nothing would make both sides empty and the
        // comparison below would still pass.
        EXPECT_FALSE(date.empty());
        EXPECT_EQ(record.Date, date);
        EXPECT_EQ(record.Time, time);
        EXPECT_EQ(record.Name, written.Name);
        EXPECT_EQ(record.ClassBand, written.ClassBand);
        EXPECT_EQ(record.ThirdField, written.ThirdField);
        EXPECT_EQ(record.QuestionCount, written.QuestionCount);
        EXPECT_EQ(record.Score, written.Score);
        firstLine += 8;
    }
    ResultRecord record;
    EXPECT_FALSE(parser.Next(record, line, noted));
    EXPECT_EQ(notes, 0u);
}

using namespace std::string_view_literals;

// Two separate steps are tested together: quoting, which depends on the format's separator, and
// the formula guard, which puts an apostrophe before text that a spreadsheet would run.
TEST(TableWriter, QuotesAndDefusesFields)
{
    struct Row {
        std::string_view field; // UTF-8
        std::string_view csv;
        std::string_view tsv;
        std::string_view unguarded; // CSV without the formula guard
    };
    // CSV quotes a field for a comma, TSV for a tab, and both for a quotation mark, a CR, or a
    // blank at either end. The guard looks past leading blanks, tabs, no-break spaces and control
    // characters, then acts if the next character is one of = + - @; so "a=b" stays as it is. The
    // apostrophe goes inside the quotes: "=A1,B1" becomes "'=A1,B1" within quotation marks in CSV.
    // Fields with a NUL need the sv suffix, as a plain literal would end there.
    const Row rows[] = {
        {"plain", "plain", "plain", "plain"},
        {"", "", "", ""},
        {"Ёлка №1", "Ёлка №1", "Ёлка №1", "Ёлка №1"},
        {"a,b", "\"a,b\"", "a,b", "\"a,b\""},
        {"a\"b", "\"a\"\"b\"", "\"a\"\"b\"", "\"a\"\"b\""},
        {"a\tb", "a\tb", "\"a\tb\"", "a\tb"},
        {" a", "\" a\"", "\" a\"", "\" a\""},
        {"a ", "\"a \"", "\"a \"", "\"a \""},
        {"=1+2", "'=1+2", "'=1+2", "=1+2"},
        {"+7", "'+7", "'+7", "+7"},
        {"-5", "'-5", "'-5", "-5"},
        {"@cmd", "'@cmd", "'@cmd", "@cmd"},
        {"=A1,B1", "\"'=A1,B1\"", "'=A1,B1", "\"=A1,B1\""},
        {"a=b", "a=b", "a=b", "a=b"},
        // Spreadsheet programs skip blanks, tabs and no-break spaces before a formula; a
        // no-break space is what byte A0 of the log becomes.
        {" =1+2", "\"' =1+2\"", "\"' =1+2\"", "\" =1+2\""},
        {"\t=1+2", "'\t=1+2", "\"'\t=1+2\"", "\t=1+2"},
        {"\u00A0=1+2", "'\u00A0=1+2", "'\u00A0=1+2", "\u00A0=1+2"},
        {"\u00A0 \t@cmd", "'\u00A0 \t@cmd", "\"'\u00A0 \t@cmd\"", "\u00A0 \t@cmd"},
        {"\r-1", "\"'\r-1\"", "\"'\r-1\"", "\"\r-1\""},
        {"  +7", "\"'  +7\"", "\"'  +7\"", "\"  +7\""},
        {"\u00A0a", "\u00A0a", "\u00A0a", "\u00A0a"},
        {"  ", "\"  \"", "\"  \"", "\"  \""},
        // A pupil's name may start with a control character (a NUL that an editor left); the
        // programs drop it and run the formula behind it.
        {"\0=1+9"sv, "'\0=1+9"sv, "'\0=1+9"sv, "\0=1+9"sv},
        {"\x01\x1F+7", "'\x01\x1F+7", "'\x01\x1F+7", "\x01\x1F+7"},
        {"\x7F @cmd", "'\x7F @cmd", "'\x7F @cmd", "\x7F @cmd"},
        {"\0a=1"sv, "\0a=1"sv, "\0a=1"sv, "\0a=1"sv},
    };
    for (const Row &row : rows) {
        const auto write = [&](TableFormat format, FormulaGuard guard) {
            std::ostringstream out;
            {
                // The inner block ends the writer's life before the text is taken, so that
                // anything it hands over on destruction is included.
                TableWriter table(out, format, ByteOrderMark::Omit, guard);
                table.AddText(*Utf8ToCp1251(row.field));
                // A second cell makes the separator visible and shows that a number is written
                // bare: with the guard on, "-5" gives '-5,3 in CSV.
                table.AddNumber(3);
                table.EndRow();
            }
            return out.str();
        };
        const char separator[] = {',', '\t'};
        EXPECT_EQ(write(TableFormat::Csv, FormulaGuard::On),
                  std::string(row.csv) + std::string(1, separator[0]) + "3\r\n");
        EXPECT_EQ(write(TableFormat::Tsv, FormulaGuard::On),
                  std::string(row.tsv) + std::string(1, separator[1]) + "3\r\n");
        EXPECT_EQ(write(TableFormat::Csv, FormulaGuard::Off),
                  std::string(row.unguarded) + std::string(1, separator[0]) + "3\r\n");
    }
}

// Bands come in their school order, not in order of text, which would put "10-11" before "6-7"; a
// band outside the known three, here "5", comes last.
TEST(ResultsSummary, TestsAndScoresPerClassBand)
{
    TempDir dir;
    std::string log;
    // Band 8-9 gets 5, 1, 4 and 3: sorted 1, 3, 4, 5, so the median is (3 + 4) / 2 = 3.5. Band 6-7
    // gets 3, 1 and 2, an odd count, whose median is the middle value 2 without a decimal part.
    for (const auto &[band, score] :
         std::vector<std::pair<std::string, std::string>>{{"8-9", "5"},
                                                          {"10-11", "7"},
                                                          {"6-7", "3"},
                                                          {"8-9", "1"},
                                                          {"6-7", "1"},
                                                          {"5", "0"},
                                                          {"8-9", "4"},
                                                          {"6-7", "2"},
                                                          {"8-9", "3"}}) {
        log += Record({.classBand = band, .score = score});
    }
    const std::string path = dir.Write("results.log", log);

    ToolRun run = ToolRun::Results({path, "--summary"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, kBom + "Класс,Тестов,Минимум,Медиана,Максимум\r\n"
                              "6-7,3,1,2,3\r\n"
                              "8-9,4,1,3.5,5\r\n"
                              "10-11,1,7,7,7\r\n"
                              "5,1,0,0,0\r\n");

    run = ToolRun::Results({path, "--summary", "--tsv", "--no-bom"});
    EXPECT_EQ(run.out, "Класс\tТестов\tМинимум\tМедиана\tМаксимум\r\n"
                       "6-7\t3\t1\t2\t3\r\n"
                       "8-9\t4\t1\t3.5\t5\r\n"
                       "10-11\t1\t7\t7\t7\r\n"
                       "5\t1\t0\t0\t0\r\n");

    // An empty log is no error: the column titles are still written, with no rows, and the exit
    // code is 0.
    run = ToolRun::Results({dir.Write("empty.log", ""), "--summary", "--no-bom"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "Класс,Тестов,Минимум,Медиана,Максимум\r\n");
}

TEST(ResultsTool, OptionsAndOutput)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", Named("=HYPERLINK(\"x\")") + Named("Б"));

    // With --no-protect the formula keeps its bare equals sign, but quoting still applies: the
    // name holds quotation marks, so they are doubled even with tabs as separators.
    ToolRun run = ToolRun::Results({log, "--tsv", "--no-bom", "--no-protect"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Дата\tВремя\tФ.И.О.\tКласс\tЮГП\tКоличество вопросов\tРезультат\r\n"
                       "01.02.2024\t09:15:00\t\"=HYPERLINK(\"\"x\"\")\"\t6-7\t5А\t10\t7\r\n"
                       "01.02.2024\t09:15:00\tБ\t6-7\t5А\t10\t7\r\n");

    // With -o the table goes to the file and standard output stays empty. The guard is on again,
    // so the apostrophe returns.
    run = ToolRun::Results({log, "--csv", "-o", dir.File("results.csv")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(dir.Read("results.csv"),
              kBom + kHeader +
                  "01.02.2024,09:15:00,\"'=HYPERLINK(\"\"x\"\")\",6-7,5А,10,7\r\n"
                  "01.02.2024,09:15:00,Б,6-7,5А,10,7\r\n");
}

// Each row must end with code 2 and write nothing to standard output, unlike code 1, where a table
// is made and notes are added.
TEST(ResultsTool, Refusals)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", Named("A"));
    struct Row {
        std::vector<std::string> args;
        const char *says;
    };
    const Row rows[] = {
        {{}, "usage: tavelin-results LOG"},
        {{log, log}, "usage: tavelin-results LOG"},
        {{log, "--csv", "--tsv"}, "choose one of --csv and --tsv"},
        {{log, "--xlsx"}, "unknown option --xlsx"},
        {{log, "-o", log}, "must not replace the results log"},
        {{dir.File("missing.log")}, "missing.log: File not found"},
        {{log, "-o", dir.File("no/folder/out.csv")}, "cannot write"},
    };
    for (const Row &row : rows) {
        const ToolRun run = ToolRun::Results(row.args);
        EXPECT_EQ(run.code, 2) << row.says;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // One row names the log itself as the output file. Opening it for writing would already have
    // emptied it, so the refusal has to come first, and the bytes here prove that it did.
    EXPECT_EQ(dir.Read("results.log"), Named("A"));

    const ToolRun help = ToolRun::Results({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("tavelin-results LOG"), std::string::npos);
}

// For a reader whose locale asks for Russian: the notes on the log, the errors and the help.
TEST(ResultsTool, SpeaksRussian)
{
    TempDir dir;
    const std::string damaged = dir.Write("damaged.log", Named("A") + Record({}, 4));
    // The best possible score in 6-7 is the number of questions: each of these is one more.
    const std::string impossible =
        dir.Write("impossible.log", Record({.count = "1", .score = "2"}) +
                                        Record({.count = "21", .score = "22"}) +
                                        Record({.count = "3", .score = "4"}));
    // Saved again in UTF-8 by an editor, then appended to by the program; the last record
    // repeats the first.
    const std::string a = Cp1251ToUtf8(Named("Аня"));
    const std::string mixed = dir.Write("mixed.log", a + Named("Борис") + a);
    const std::string missing = dir.File("missing.log");
    // The error text is compared whole, down to the noun forms: after "для" Russian takes the
    // singular "вопроса" for 1 and 21, but the plural "вопросов" for 3.
    const struct {
        const char *what;
        std::vector<std::string> args;
        int code;
        std::string err;
    } rows[] = {
        {"a damaged record",
         {damaged, "-o", dir.File("out.csv")},
         1,
         damaged + ", строка 9: повреждённая запись пропущена (строка 12 должна начинаться с "
                   "«Класс : »)\n"},
        {"scores no test reaches",
         {impossible, "-o", dir.File("out.csv")},
         1,
         impossible +
             ", строка 1: повреждённая запись пропущена (результат 2 больше 1, "
             "наилучшего возможного для 1 вопроса в классе 6-7)\n" +
             impossible +
             ", строка 9: повреждённая запись пропущена (результат 22 больше 21, "
             "наилучшего возможного для 21 вопроса в классе 6-7)\n" +
             impossible +
             ", строка 17: повреждённая запись пропущена (результат 4 больше 3, "
             "наилучшего возможного для 3 вопросов в классе 6-7)\n"},
        {"a log of two encodings",
         {mixed, "-o", dir.File("out.csv")},
         1,
         mixed +
             ", строки 1–8, 17–24 сохранены в UTF-8 (журнал пересохранили в редакторе?), "
             "остальные — в Windows-1251, как их дописывает программа; каждая строка "
             "прочитана в своей кодировке. Сохраните журнал в Windows-1251 до следующего "
             "тестирования\n" +
             mixed +
             ", строка 17: запись целиком, все восемь строк, повторяет запись со строки "
             "1 (отложенную запись записали ещё раз?); учтена один раз\n"},
        {"a log that is not there",
         {missing},
         2,
         "tavelin-results: не удаётся прочитать " + missing + ": Файл не найден\n"},
        {"an option without the one it goes with",
         {damaged, "--by-class"},
         2,
         "tavelin-results: --by-class задаётся только вместе с --summary\n"
         "Подробнее: tavelin-results --help\n"},
    };
    // Set before the first run and kept to the end of the test, so the long log and the help
    // further down come out in Russian too.
    i18n::LanguageScope russian("ru");
    for (const auto &row : rows) {
        const ToolRun run = ToolRun::Results(row.args);
        EXPECT_EQ(run.code, row.code) << row.what;
        EXPECT_EQ(run.err, row.err) << row.what;
    }

    // Past the first hundred notes, only their number.
    std::string many;
    // Each record has lost one line and takes seven, so the hundredth begins at 99 * 7 + 1 = 694
    // and its fourth line is 697. The two notes beyond that are only counted.
    for (int i = 0; i < 102; ++i)
        many += Record({}, 4);
    const ToolRun run = ToolRun::Results({dir.Write("many.log", many), "-o", dir.File("out.csv")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.ends_with(", строка 694: повреждённая запись пропущена (строка 697 должна "
                                  "начинаться с «Класс : »)\n... и ещё 2 замечания\n"))
        << run.err;

    const ToolRun help = ToolRun::Results({"--help"});
    EXPECT_EQ(help.code, 0);
    // The fragments include line breaks and indents, so the layout of the help is checked along
    // with the translation.
    for (const char *part : {
             "tavelin-results - журнал результатов Tavelin в виде таблицы или веб-страницы\n\n"
             "Использование:\n"
             "  tavelin-results LOG [--csv | --tsv] [--separator ';'] [--grades]\n",
             // The log's labels stay as the log has them.
             "\n  Дата, Время, Ф.И.О., Класс, ЮГП, Количество вопросов, Результат\n",
             "\nПараметры:\n  --csv\n      значения через запятую (по умолчанию):",
             "\nКод завершения:\n  0\n      работа выполнена, сообщать не о чем\n",
             "\nСм. также: tavelin(1), tavelin-bank(1)\n",
         })
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
}

// The terminal and the page give the same reason for a score no test reaches, whatever the
// number of questions asks of the Russian noun.
TEST(ResultsTool, ImpossibleScoresReadTheSameOnTheTerminalAndThePage)
{
    i18n::LanguageScope russian("ru");
    // Every score is out of reach: one above the number of questions, above zero for a negative
    // count, or below zero. The counts 11 and 111 end in 1 yet take the plural, unlike 1 and 21,
    // which is where a simple rule on the last digit fails.
    const std::pair<std::int32_t, std::int32_t> countsAndScores[] = {
        {1, 2}, {3, 4}, {5, 6}, {11, 12}, {21, 22}, {22, 23}, {111, 112}, {0, 1}, {-3, 1}, {10, -1},
    };
    for (const auto &[count, score] : countsAndScores) {
        ResultRecord record;
        record.ClassBand = "6-7";
        record.QuestionCount = count;
        record.Score = score;
        const auto why = ImpossibleScore(record);
        // The reason is dereferenced below, so a score wrongly taken as possible has to end the
        // test here.
        ASSERT_TRUE(why) << count;
        // One field follows the language in force, the other is Russian at all times; with Russian
        // in force they must be the same text.
        EXPECT_EQ(why->text, why->russian) << count;
    }
}

} // namespace
} // namespace tavelin::tools
