// The files a teacher's spreadsheet program really writes, kept under fixtures/: a question sheet
// and an answer sheet exported as ';' CSV (UTF-8 with a byte order mark), ',' CSV, tab-separated
// Windows-1251 and "Unicode text", the workbooks themselves, and last year's answer list.
#include "cp1251.h"
#include "randomsource.h"
#include "tempdir.h"
#include "toolrun.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

std::string Fixture(const std::string &name)
{
    return std::string(TAVELIN_SPREADSHEET_FIXTURES) + "/" + name;
}

std::string ReadFixture(const std::string &name)
{
    std::ifstream in(Fixture(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every export of the question sheet gives one question file, every export of the answer sheet
// one answer list; each teacher's mistake gets its one message and nothing written.
TEST(SpreadsheetExports, EachExportReadsAndEachMistakeIsNamed)
{
    const struct {
        const char *name;
        const char *command;
        const char *fixture;
        int code;
        const char *says; // on standard error, or on standard output when it worked
    } rows[] = {
        {"a ';' CSV in UTF-8 with a byte order mark", "pack", "bank_semicolon_bom.csv", 0,
         ": 3 questions, sections 1 to 6: 1 1 1 0 0 0 (source read as UTF-8)\n"},
        {"a ',' CSV", "pack", "bank_comma.csv", 0,
         ": 3 questions, sections 1 to 6: 1 1 1 0 0 0 (source read as UTF-8)\n"},
        {"a tab-separated Windows-1251 export", "pack", "bank_windows1251.tsv", 0,
         ": 3 questions, sections 1 to 6: 1 1 1 0 0 0 (source read as Windows-1251)\n"},
        {"a \"Unicode text\" export", "pack", "bank_unicode.txt", 0,
         ": 3 questions, sections 1 to 6: 1 1 1 0 0 0 (source read as UTF-16)\n"},
        {"the answer column as a ';' CSV", "answers", "answers_semicolon.csv", 0,
         ": 3 answers (source read as UTF-8)\n"},
        {"last year's answer list given as the answer sheet", "answers", "answers.txt", 2,
         "answers.txt, line 1, column 1: this is already an answer list in the program's form: "
         "its first line, 3, counts the 3 answers after it"},
        {"an answer sheet with a heading row", "answers", "answers_heading.csv", 2,
         "answers_heading.csv, line 1, column 1: \"Ответы\" looks like a heading, not an answer"},
        {"a fourth column of notes", "pack", "bank_notes_column.csv", 2,
         "bank_notes_column.csv, line 1, column 25: line 1 has 4 columns; a question has 3 "
         "(section, answer number, text)\ntavelin-bank: 1 mistake in"},
        {"the .xlsx workbook", "pack", "bank.xlsx", 2,
         "bank.xlsx: this is a spreadsheet workbook (.xlsx/.ods), not text; save it as text "
         "(tab-separated or CSV, UTF-8)\ntavelin-bank: 1 mistake in"},
        {"the .ods workbook as the answer sheet", "answers", "bank.ods", 2,
         "bank.ods: this is a spreadsheet workbook (.xlsx/.ods), not text"},
        {"a cell with a line break", "pack", "bank_line_break.csv", 2,
         "bank_line_break.csv, line 1, column 5: a cell holds a line break; questions are one "
         "line (the cell goes on to line 2; take the line break out of it in the "
         "spreadsheet)\ntavelin-bank: 1 mistake in"},
        {"answers the spreadsheet reformatted", "answers", "answers_reformatted.csv", 0,
         "answers_reformatted.csv, line 3: warning: answer 3 \"10.00%\" looks like a percentage"},
    };
    TempDir dir;
    ASSERT_EQ(ToolRun::Bank({"pack", Fixture("bank_semicolon_bom.csv"), "-o",
                             dir.File("expected_questions.txt")})
                  .code,
              0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = dir.File(std::string(row.command) + ".txt");
        const ToolRun run = ToolRun::Bank({row.command, Fixture(row.fixture), "-o", output});
        EXPECT_EQ(run.code, row.code) << run.err;
        EXPECT_NE((run.out + run.err).find(row.says), std::string::npos) << run.out << run.err;
        if (row.code != 0) {
            EXPECT_EQ(dir.Read(std::string(row.command) + ".txt"), "");
            continue;
        }
        if (std::string_view(row.command) == "pack") {
            EXPECT_EQ(dir.Read("pack.txt"), dir.Read("expected_questions.txt"));
        } else if (std::string_view(row.fixture) == "answers_semicolon.csv") {
            EXPECT_EQ(dir.Read("answers.txt"), ReadFixture("answers.txt"));
        }
        std::remove(output.c_str());
    }
}

// From the spreadsheet's ';' exports to the program: pack, answers, the program's loader reads
// the questions and answers as typed, and check --key shows each question with its right answer.
TEST(SpreadsheetExports, SemicolonCsvToTheProgram)
{
    TempDir dir;
    const std::string bank = Fixture("bank_semicolon_bom.csv");
    ToolRun run = ToolRun::Bank({"pack", bank, "-o", dir.File("questions.txt")});
    ASSERT_EQ(run.code, 0) << run.err;
    run =
        ToolRun::Bank({"answers", Fixture("answers_semicolon.csv"), "-o", dir.File("answers.txt")});
    ASSERT_EQ(run.code, 0) << run.err;

    SeededRandomSource random(0);
    const TTest test(dir.File("questions.txt"), dir.File("answers.txt"), random);
    const struct {
        const char *text;
        std::int32_t answer;
        const char *answerText;
    } questions[] = {
        {"Сколько будет 2 + 2?", 1, "Четыре"},
        {"Столица Франции; а Италии?", 3, "Париж; Рим"},
        {"Да, или нет?", 2, "Да, конечно"},
    };
    ASSERT_EQ(test.totalCount(), 3);
    ASSERT_EQ(test.answerListCount(), 3);
    std::string key;
    for (std::int32_t q = 0; q < 3; ++q) {
        const auto &expected = questions[q];
        EXPECT_EQ(Cp1251ToUtf8(test.questionFile().Text(q)), expected.text);
        EXPECT_EQ(test.questionFile().Answer(q), expected.answer);
        EXPECT_EQ(Cp1251ToUtf8(test.answerListEntry(expected.answer - 1)), expected.answerText);
        key += "  " + std::to_string(q + 1) + ", section " + std::to_string(q + 1) + ", " + bank +
               " line " + std::to_string(q + 2) + ", answer " + std::to_string(expected.answer) +
               " \"" + expected.answerText + "\": " + expected.text + "\n";
    }

    run = ToolRun::Bank(
        {"check", dir.File("questions.txt"), dir.File("answers.txt"), "--key", "--source", bank});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("Answer key (question, section, answer number, the answer, the "
                           "question):\n" +
                           key),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("No problems found."), std::string::npos);
}

// A key moved by one, or answers the spreadsheet changed, are seen in check's report.
TEST(SpreadsheetExports, CheckShowsTheKeyAndReformattedAnswers)
{
    TempDir dir;
    const std::string source = dir.Write("bank.tsv", "1\t1\tПервый\n2\t5\tВторой\n");
    ASSERT_EQ(ToolRun::Bank({"pack", source, "-o", dir.File("questions.txt")}).code, 0);
    const std::string answers = dir.Write("answers.txt", "3\r\n1.00E+03\r\nДа\r\n12:30:00\r\n");

    ToolRun run = ToolRun::Bank({"check", dir.File("questions.txt"), answers, "--key"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("  1, section 1, answer 1 \"1.00E+03\": Первый\n"
                           "  2, section 2, answer 5 (not in the answer list): Второй\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Answer-list entries a spreadsheet may have changed: 2\n"
                           "  entry 1 \"1.00E+03\": scientific notation"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  entry 3 \"12:30:00\": a time with seconds"), std::string::npos);

    // Without --key, no key.
    run = ToolRun::Bank({"check", dir.File("questions.txt"), answers});
    EXPECT_EQ(run.out.find("Answer key"), std::string::npos) << run.out;
    run = ToolRun::Bank({"pack", source, "-o", dir.File("q2.txt"), "--key"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("the option --key does not go with pack"), std::string::npos);
}

// An answer list made the old way from last year's list, or from a sheet with a heading, has
// every answer number point one entry too early; check says so, while a list of numbers alone
// is taken as it is.
TEST(SpreadsheetExports, CheckSeesAFirstEntryThatMovesEveryAnswer)
{
    const struct {
        const char *name;
        std::string answerList; // Windows-1251
        const char *says;       // "" for nothing said
    } rows[] = {
        {"last year's count line taken for answer 1",
         *Utf8ToCp1251("4\r\n3\r\nЧетыре\r\nДа\r\nПариж\r\n"),
         "Entry 1, \"3\", counts the entries after it: the list looks packed from an answer "
         "list, its count line taken for answer 1, so every answer number points one entry too "
         "early.\n"},
        {"a heading taken for answer 1", *Utf8ToCp1251("3\r\nОтветы\r\nЧетыре\r\nДа\r\n"),
         "Entry 1, \"Ответы\", looks like a heading: every answer number points one entry too "
         "early.\n"},
        {"numbers alone", "3\r\n2\r\n4\r\n6\r\n", ""},
    };
    TempDir dir;
    // A question in every section, so that nothing else is wrong.
    const std::string source =
        dir.Write("bank.tsv", "1\t1\tA\n2\t2\tB\n3\t3\tC\n4\t1\tD\n5\t2\tE\n6\t3\tF\n");
    ASSERT_EQ(ToolRun::Bank({"pack", source, "-o", dir.File("questions.txt")}).code, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = ToolRun::Bank(
            {"check", dir.File("questions.txt"), dir.Write("answers.txt", row.answerList)});
        if (*row.says == '\0') {
            EXPECT_EQ(run.code, 0) << run.out;
            EXPECT_EQ(run.out.find("Entry 1"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.code, 1) << run.out;
            EXPECT_NE(run.out.find(row.says), std::string::npos) << run.out;
        }
    }
}

} // namespace
} // namespace tavelin::tools
