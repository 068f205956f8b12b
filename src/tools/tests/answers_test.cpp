/*
 * Runs the bank tool's commands on small files in a temporary directory and judges each run by its
 * exit code, its printed text and the files it leaves. Single-command tests turn answer sheets
 * into an answer list; the chained ones pack a bank first and then check it, so there the order of
 * steps matters, each reading what an earlier one wrote. Code 0 means done, even with warnings, 1
 * that the check found problems, and 2 that the command was refused. The last test also loads the
 * written files with TTest, which ties the tool's output to the program's own reader.
 */
#include "answersource.h"
#include "bankfixture.h"
#include "cp1251.h"
#include "randomsource.h"
#include "tempdir.h"
#include "toolrun.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

// Splits each 16-bit unit by arithmetic, not by copying memory, so the bytes come out low byte
// first on a machine of either byte order. It adds no byte order mark; a caller that wants one
// puts U+FEFF at the start of the text.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        // U+041C ("М") gives 1C and then 04; a leading U+FEFF gives FF FE, the mark of
        // little-endian UTF-16.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The result is dereferenced without a test, so pass only text that Windows-1251 can hold.
std::string Cp1251(std::string_view utf8)
{
    return *Utf8ToCp1251(utf8);
}

// Answer sheets as teachers save them, and the answer-list file the program reads.
TEST(AnswersTool, WritesTheProgramsFormFromAPlainList)
{
    // The form has the number of answers on the first line and CR LF after each line, the last
    // included. The quotes inside an answer are plain again, and the spaces around 42 stay because
    // they belong to the answer.
    const std::string expected = *Utf8ToCp1251("3\r\nМосква\r\nПрограмма \"Блокнот\"\r\n 42 \r\n");
    // The rows differ in encoding, line ends, quoting, empty columns and comments but hold the
    // same three answers, so one expected result serves them all. A new row must keep those
    // answers; readAs is the encoding name the tool has to report.
    const struct {
        const char *name;
        std::string source;
        const char *readAs;
    } rows[] = {
        {"UTF-8 with LF", "Москва\nПрограмма \"Блокнот\"\n 42 \n", "UTF-8"},
        {"UTF-8 with a byte order mark, CR LF and empty lines at the end",
         "\xEF\xBB\xBFМосква\r\nПрограмма \"Блокнот\"\r\n 42 \r\n\r\n\r\n", "UTF-8"},
        {"Windows-1251 without an end of line",
         *Utf8ToCp1251("Москва\r\nПрограмма \"Блокнот\"\r\n 42 "), "Windows-1251"},
        {"a spreadsheet column in quotes with empty columns after it",
         "\"Москва\"\t\t\n\"Программа \"\"Блокнот\"\"\"\t\n\" 42 \"\n", "UTF-8"},
        {"Unicode text", Utf16Le(u"\uFEFFМосква\r\nПрограмма \"Блокнот\"\r\n 42 \r\n"), "UTF-16"},
        {"a \"#\" heading and a quoted \"#\" comment between answers",
         "# Ответы\nМосква\n\"# второй\"\t\nПрограмма \"Блокнот\"\n 42 \n", "UTF-8"},
    };
    // A new directory for each row keeps an answers.txt written for one row from passing as the
    // result of the next.
    for (const auto &row : rows) {
        TempDir dir;
        const ToolRun run = ToolRun::Bank(
            {"answers", dir.Write("sheet.txt", row.source), "-o", dir.File("answers.txt")});
        EXPECT_EQ(run.code, 0) << row.name << ": " << run.err;
        EXPECT_EQ(run.out, "Wrote " + dir.File("answers.txt") + ": 3 answers (source read as " +
                               row.readAs + ")\n")
            << row.name;
        // Comparing all the bytes also shows what must be gone: a byte order mark, empty columns,
        // blank lines at the end and "#" comments, none of which may reach the count or the list.
        EXPECT_EQ(dir.Read("answers.txt"), expected) << row.name;
    }
}

// Columns count characters, not bytes. In "один", a tab and "два", the tab is in column 5 although
// the four letters before it take eight bytes in UTF-8; "☺" after "ок" and a space is in column 4.
// A cell that spans lines is reported at the line where it opens.
TEST(AnswersTool, MistakesNameLineAndColumnAndWriteNothing)
{
    // The texts in says start with the file's name because the loop puts the directory in front of
    // them. The workbook's source is built with an explicit length of 8, since its header contains
    // a zero byte at which a plain literal would end.
    const struct {
        const char *name;
        std::string source;
        std::string says;
    } rows[] = {
        {"an empty line in the middle", "один\n\nдва\n",
         "sheet.txt, line 2, column 1: an empty line before the last answer"},
        {"two columns", "один\tдва\n", "sheet.txt, line 1, column 5: a tab in the answer"},
        {"a character outside Windows-1251", "ок ☺\n",
         "sheet.txt, line 1, column 4: \"☺\" (U+263A) cannot be written in Windows-1251"},
        {"a control character", "a\x01\n",
         "sheet.txt, line 1, column 2: control character U+0001 in the answer"},
        {"an unclosed quote", "\"один\n", "sheet.txt, line 1, column 1: the quote that opens"},
        {"a cell with a line break", "один\n\"два\nдва с половиной\"\nтри\n",
         "sheet.txt, line 2, column 1: a cell holds a line break; answers are one line (the cell "
         "goes on to line 3"},
        {"last year's answer list, in the program's form",
         Cp1251("3\r\nМосква\r\nЛенинград\r\nКиев\r\n"),
         "sheet.txt, line 1, column 1: this is already an answer list in the program's form: its "
         "first line, 3, counts the 3 answers after it"},
        {"a heading row", "Ответы\nМосква\nКиев\n",
         "sheet.txt, line 1, column 1: \"Ответы\" looks like a heading, not an answer"},
        {"a heading in capitals with a colon, after a comment", "# лист 2\n\"ВАРИАНТЫ:\"\nМосква\n",
         "sheet.txt, line 2, column 1: \"ВАРИАНТЫ:\" looks like a heading"},
        {"a number sign as the heading", "№\n1\n2\n", "sheet.txt, line 1, column 1: \"№\" looks"},
        {"the workbook itself", std::string("PK\x03\x04\x14\0\x08\x08", 8) + "[Content_Types].xml",
         "sheet.txt: this is a spreadsheet workbook (.xlsx/.ods), not text"},
        {"nothing at all", "\r\n\r\n", "sheet.txt: the source holds no answer"},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const ToolRun run = ToolRun::Bank(
            {"answers", dir.Write("sheet.txt", row.source), "-o", dir.File("answers.txt")});
        EXPECT_EQ(run.code, 2) << row.name;
        // File is given the name and the message together, so the search is for the full path
        // followed directly by the place and the reason.
        EXPECT_NE(run.err.find(dir.File(row.says)), std::string::npos) << row.name << "\n"
                                                                       << run.err;
        EXPECT_NE(run.err.find("answers.txt was not written"), std::string::npos) << row.name;
        // A refusal must come before any output: a partly written list would make this read
        // non-empty.
        EXPECT_EQ(dir.Read("answers.txt"), "") << row.name;
    }
    // This run leaves out -o, and the message must name that option and not complain about the
    // sheet, which the test does not write.
    const ToolRun run = ToolRun::Bank({"answers", "sheet.txt"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("answers needs the answer list to write: -o ANSWERLIST"),
              std::string::npos);
}

// A first answer that is a number is an answer unless it counts the answers after it; words that
// merely start like a heading are answers too.
TEST(AnswersTool, KeepsFirstAnswersThatOnlyLookLikeACountOrAHeading)
{
    // The number in the last field is the count that must head the list. "7" before two answers
    // counts nothing, so all three are kept. "+2" does equal the two after it, but its sign makes
    // it an answer. "2, 4, 6" also fits as a count of two, yet stays three answers because the
    // rest are numbers too; compare "3" before three city names, which the test above expects to
    // be refused.
    const struct {
        const char *name;
        std::string source;
        std::size_t answers;
    } rows[] = {
        {"a number larger than the answers after it", "7\nМосква\nКиев\n", 3},
        {"a number smaller than the answers after it", "1\nМосква\nКиев\n", 3},
        {"zero", "0\n", 1},
        {"a number with a sign", "+2\nМосква\nКиев\n", 3},
        {"a heading word inside an answer", "Ответ неверный\nОтвет верный\n", 2},
        {"numbers alone, the first counting the rest", "2\n4\n6\n", 3},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const ToolRun run = ToolRun::Bank(
            {"answers", dir.Write("sheet.txt", row.source), "-o", dir.File("answers.txt")});
        EXPECT_EQ(run.code, 0) << row.name << ": " << run.err;
        // The CR LF belongs to the comparison: without it an expected 3 would also match a count
        // of 30.
        EXPECT_TRUE(dir.Read("answers.txt").starts_with(std::to_string(row.answers) + "\r\n"))
            << row.name;
    }
}

// What a spreadsheet shows for 1e3, 10% and 12:30 typed into a cell formatted as a number;
// texts that only resemble them are left alone.
TEST(AnswersTool, WarnsOfAnswersASpreadsheetReformatted)
{
    // The pairs mark the borders of the rule. A time is suspect with seconds of 00 but not 15, a
    // percentage with two decimals but not with none, and an exponent with a capital E, a sign and
    // digits on both sides, so "1e3", "E+03" and "1.00E+" pass. Point and comma both count as the
    // decimal mark, and spaces around the text do not hide a match.
    const struct {
        const char *answer;
        const char *why; // the start of the reason, or "" for none
    } rows[] = {
        {"1.00E+03", "scientific notation"},
        {"1,00E+03", "scientific notation"},
        {"-2.5E-07", "scientific notation"},
        {"1E+10", "scientific notation"},
        {"10.00%", "a percentage with two decimals"},
        {"12,50%", "a percentage with two decimals"},
        {"12:30:00", "a time with seconds"},
        {" 9:05:00 ", "a time with seconds"},
        {"10%", ""},
        {"12:30", ""},
        {"12:30:15", ""},
        {"3.14", ""},
        {"1e3", ""},
        {"E+03", ""},
        {"1.00E+", ""},
        {"Витамин E+C", ""},
        {"", ""},
    };
    for (const auto &row : rows) {
        EXPECT_TRUE(SpreadsheetReformatting(row.answer).starts_with(row.why)) << row.answer;
        // Needed beside the check above, because each string starts with an empty one: for a row
        // with no reason, only this line fails when a reason is given.
        EXPECT_EQ(SpreadsheetReformatting(row.answer).empty(), *row.why == '\0') << row.answer;
    }

    // Written all the same, with one warning each and the way to avoid them.
    TempDir dir;
    const ToolRun run =
        ToolRun::Bank({"answers", dir.Write("sheet.csv", "1\n1.00E+03\n10.00%\n12:30:00\n3.14\n"),
                       "-o", dir.File("answers.txt")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(dir.Read("answers.txt"), "5\r\n1\r\n1.00E+03\r\n10.00%\r\n12:30:00\r\n3.14\r\n");
    EXPECT_NE(run.err.find(dir.File("sheet.csv") +
                           ", line 2: warning: answer 2 \"1.00E+03\" looks like scientific "
                           "notation"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(", line 4: warning: answer 4 \"12:30:00\""), std::string::npos);
    EXPECT_NE(run.err.find("format the answer column as Text before typing"), std::string::npos);
}

TEST(CheckWithSource, NamesQuestionsByTheirSourceLine)
{
    TempDir dir;
    // Section 2's question comes first in the source; pack puts section 1 first.
    const std::string source = dir.Write("bank.tsv", "# раздел, ответ, вопрос\n"
                                                     "2\t9\tСколько будет два плюс два, если "
                                                     "считать очень внимательно?\n"
                                                     "1\t1\tПервый\n3\t1\tТретий\n4\t1\tЧ\n"
                                                     "5\t1\tП\n6\t1\tШ\n1\t2\tПервый\n");
    // An assertion, since both checks below read the bank packed here.
    ASSERT_EQ(ToolRun::Bank({"pack", source, "-o", dir.File("bank.txt")}).code, 0);
    // With two entries, answer 9 is outside the list while the other questions' answers, 1 and 2,
    // are inside it.
    const std::string answers = dir.Write("answers.txt", "2\r\na\r\nb\r\n");

    ToolRun run = ToolRun::Bank({"check", dir.File("bank.txt"), answers, "--source", source});
    EXPECT_EQ(run.code, 1) << run.err;
    // The long text is cut to its opening words and dots, enough to find the question in the
    // source.
    EXPECT_NE(run.out.find("  question 3 (section 2, " + source +
                           " line 2: \"Сколько будет два плюс два, если считать...\"): "
                           "answer 9\n"),
              std::string::npos)
        << run.out;
    // The two questions have different answers, 1 and 2, and are still reported: a repeat is
    // judged by the text alone.
    EXPECT_NE(run.out.find("  question 2 (section 1, " + source +
                           " line 8: \"Первый\") repeats question 1 (section 1, " + source +
                           " line 3: \"Первый\")\n"),
              std::string::npos)
        << run.out;

    // A source that no longer gives the question file: said, and the places in the file used.
    const std::string changed = dir.Write("changed.tsv", "1\t1\tПервый\n");
    // This source gives one question in section 1, but the bank has two there and one in each
    // other section. Line numbers taken from it would mislead, so the report has to drop them.
    run = ToolRun::Bank({"check", dir.File("bank.txt"), answers, "--source", changed});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(changed + " does not give " + dir.File("bank.txt") +
                           ": their section counts differ (pack it again?); questions are named "
                           "by their place in the file.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  question 3 (section 2): answer 9\n"), std::string::npos);
}

// From a spreadsheet to the room: a source with quotes as a spreadsheet saves it and an answer
// sheet in UTF-8 are packed, the room's check passes, and the program's loader reads the very
// questions and answers the teacher typed.
TEST(SpreadsheetToRoom, EndToEnd)
{
    // The source mixes quoted and plain cells, ends its rows with empty columns and closes with a
    // row of tabs alone. In the third question the cell opens with three quotes: the first starts
    // the cell, the next two stand for one quote in the text.
    TempDir dir;
    const std::string source =
        dir.Write("bank.tsv", "\"# раздел\"\t\"ответ\"\t\"вопрос\"\t\t\r\n"
                              "\"1\"\t\"2\"\t\"Что такое \"\"Блокнот\"\"?\"\t\t\r\n"
                              "1\t1\tСтолица России?\t\t\r\n"
                              "\"2\"\t\"3\"\t\"\"\"Да\"\" или \"\"нет\"\"?\"\t\t\r\n"
                              "3\t1\tТретий\t\t\r\n4\t2\tЧетвёртый\t\t\r\n5\t3\tПятый\t\t\r\n"
                              "6\t1\tШестой\t\t\r\n\t\t\t\t\r\n");
    const std::string sheet = dir.Write("answers.tsv", "Москва\n\"Текстовый редактор\"\nДа\n");
    ToolRun run = ToolRun::Bank({"pack", source, "-o", dir.File("questions.txt")});
    ASSERT_EQ(run.code, 0) << run.err;
    run = ToolRun::Bank({"answers", sheet, "-o", dir.File("answers.txt")});
    ASSERT_EQ(run.code, 0) << run.err;
    // The files named in tavelin.ini must exist before check-config runs. The GIF bytes are given
    // an explicit length of 13 because they contain zeros.
    dir.Write("results.txt", "");
    dir.Write("anim.gif", std::string("GIF89a\1\0\1\0\0\0\0", 13));
    dir.Write("fon.bmp", "BM" + std::string(60, '\0'));
    dir.Write("tavelin.ini",
              "questions.txt\r\nanswers.txt\r\nresults.txt\r\n1\r\nanim.gif\r\nfon.bmp\r\n");

    ::chmod(source.c_str(), 0644); // as saved under the usual umask, whatever the tests run with
    run = ToolRun::Bank({"check-config", dir.File("tavelin.ini")});
    // The code stays 0 although a warning is expected below: a warning alone does not fail the
    // check.
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // The source was saved beside tavelin.ini, where every pupil could read the answers: the
    // test runs, and the check warns of it.
    EXPECT_NE(run.out.find("No problems found: a pupil's test would run and be recorded. But 1 "
                           "warning: a pupil could read the answers.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(": warning: \"bank.tsv\" in the class folder is a bank's plain source"),
              std::string::npos)
        << run.out;

    // A fixed seed keeps the run repeatable. The questions below are read by their place in the
    // file, so no random choice affects what is compared.
    SeededRandomSource random(0);
    const TTest test(dir.File("questions.txt"), dir.File("answers.txt"), random);
    const std::vector<std::pair<std::string, std::int32_t>> questions = {
        {"Что такое \"Блокнот\"?", 2},
        {"Столица России?", 1},
        {"\"Да\" или \"нет\"?", 3},
        {"Третий", 1},
        {"Четвёртый", 2},
        {"Пятый", 3},
        {"Шестой", 1},
    };
    // Stops the test here if the count is wrong, so the loop does not ask for ordinals the file
    // lacks.
    ASSERT_EQ(test.totalCount(), static_cast<std::int32_t>(questions.size()));
    // Ordinals start at 0, while the answer numbers compared here start at 1: answer 2 of the
    // first question means answerListEntry(1), "Текстовый редактор".
    for (std::size_t q = 0; q < questions.size(); ++q) {
        const auto ordinal = static_cast<std::int32_t>(q);
        EXPECT_EQ(Cp1251ToUtf8(test.questionFile().Text(ordinal)), questions[q].first);
        EXPECT_EQ(test.questionFile().Answer(ordinal), questions[q].second);
    }
    ASSERT_EQ(test.answerListCount(), 3);
    EXPECT_EQ(Cp1251ToUtf8(test.answerListEntry(0)), "Москва");
    EXPECT_EQ(Cp1251ToUtf8(test.answerListEntry(1)), "Текстовый редактор");
    EXPECT_EQ(Cp1251ToUtf8(test.answerListEntry(2)), "Да");
}

} // namespace
} // namespace tavelin::tools
