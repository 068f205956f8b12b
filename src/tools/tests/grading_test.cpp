#include "cp1251.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

// A record as the program writes it, in UTF-8 (the tests turn it into the log's bytes).
std::string Record(const std::string &name, const std::string &band, const std::string &typed,
                   const std::string &count, const std::string &score)
{
    return "Дата  : 01.02.2024\r\nВремя : 09:15:00\r\nФ.И.О.: " + name + "\r\nКласс : " + band +
           "\r\nЮГП   : " + typed + "\r\nКоличество вопросов: " + count +
           "\r\nРезультат          : " + score + "\r\n" + std::string(46, '-') + "\r\n";
}

std::string Cp(const std::string &utf8)
{
    return *Utf8ToCp1251(utf8);
}

const std::string kLog =
    Record("Иванов", "6-7", "6А", "10", "10") + Record("Петров", "8-9", "8Б", "10", "7") +
    Record("Сидоров", "10-11", "10А", "10", "27") + Record("Орлов", "8-9", "8Б", "12", "20") +
    Record("Носов", "5", "5А", "10", "3");

TEST(ResultsGrading, BestPossibleScoreAndShareOfEveryTest)
{
    TempDir dir;
    const ToolRun run = ToolRun::Results({dir.Write("log.txt", Cp(kLog)), "--grades", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат,"
                       "Лучший возможный,\"Доля, %\"\r\n"
                       "01.02.2024,09:15:00,Иванов,6-7,6А,10,10,10,100\r\n"
                       "01.02.2024,09:15:00,Петров,8-9,8Б,10,7,19,37\r\n"
                       "01.02.2024,09:15:00,Сидоров,10-11,10А,10,27,27,100\r\n"
                       "01.02.2024,09:15:00,Орлов,8-9,8Б,12,20,23,87\r\n"
                       "01.02.2024,09:15:00,Носов,5,5А,10,3,,\r\n");
}

TEST(ResultsGrading, SummaryPerBandAndQuestionCountAndPerTypedClass)
{
    TempDir dir;
    const std::string log =
        dir.Write("log.txt", Cp(kLog + Record("Котов", "8-9", "8А", "10", "19") +
                                Record("Лисин", "8-9", "8Б", "10", "9")));
    ToolRun run = ToolRun::Results({log, "--summary", "--grades", "--tsv", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Класс\tКоличество вопросов\tЛучший возможный\tТестов\tМинимум\tМедиана\t"
                       "Максимум\r\n"
                       "6-7\t10\t10\t1\t10\t10\t10\r\n"
                       "8-9\t10\t19\t3\t7\t9\t19\r\n"
                       "8-9\t12\t23\t1\t20\t20\t20\r\n"
                       "10-11\t10\t27\t1\t27\t27\t27\r\n"
                       "5\t10\t\t1\t3\t3\t3\r\n");

    run = ToolRun::Results({log, "--summary", "--by-class", "--tsv", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "ЮГП\tКласс\tТестов\tМинимум\tМедиана\tМаксимум\r\n"
                       "10А\t10-11\t1\t27\t27\t27\r\n"
                       "5А\t5\t1\t3\t3\t3\r\n"
                       "6А\t6-7\t1\t10\t10\t10\r\n"
                       "8А\t8-9\t1\t19\t19\t19\r\n"
                       "8Б\t8-9\t3\t7\t9\t20\r\n");
}

// Scores no test can reach, as a hand-edited log has them: reported like a damaged record.
TEST(ResultsGrading, ImpossibleScoresAreDamagedRecords)
{
    const struct {
        const char *name;
        std::string record;
        std::string says;
    } rows[] = {
        {"above the best of 10-11", Record("А", "10-11", "1", "10", "28"),
         "line 9: damaged record skipped (the score 28 is above 27, the best possible score of "
         "10 questions in class band 10-11)"},
        {"above the best of 6-7", Record("А", "6-7", "1", "10", "11"),
         "line 9: damaged record skipped (the score 11 is above 10, the best possible score of "
         "10 questions in class band 6-7)"},
        {"a score for no question", Record("А", "8-9", "1", "0", "1"),
         "line 9: damaged record skipped (the score 1 is above 0, the best possible score of 0 "
         "questions in class band 8-9)"},
        {"negative", Record("А", "8-9", "1", "10", "-1"),
         "line 9: damaged record skipped (the score -1 is below 0)"},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const std::string log =
            dir.Write("log.txt", Cp(Record("Б", "6-7", "1", "10", "10") + row.record));
        const ToolRun run = ToolRun::Results({log, "--no-bom"});
        EXPECT_EQ(run.code, 1) << row.name;
        EXPECT_EQ(run.err, log + ", " + row.says + "\n") << row.name;
        EXPECT_EQ(run.out, "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                           "01.02.2024,09:15:00,Б,6-7,1,10,10\r\n")
            << row.name;
    }
}

TEST(ResultsGrading, SemicolonsForARussianSpreadsheet)
{
    TempDir dir;
    const std::string log =
        dir.Write("log.txt", Cp(Record("Петров; Пётр", "8-9", "8,Б", "10", "7")));
    ToolRun run = ToolRun::Results({log, "--separator", ";", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Дата;Время;Ф.И.О.;Класс;ЮГП;Количество вопросов;Результат\r\n"
                       "01.02.2024;09:15:00;\"Петров; Пётр\";8-9;8,Б;10;7\r\n");
    run = ToolRun::Results({log, "--separator", ";", "--tsv"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--separator goes with CSV, not with --tsv"), std::string::npos);
    run = ToolRun::Results({log, "--separator", "|"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--separator takes ';' or ',', not \"|\""), std::string::npos);
    run = ToolRun::Results({log, "--by-class"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--by-class goes with --summary"), std::string::npos);
}

// A median of 8.5: a spreadsheet in a decimal-comma locale, which semicolons are for, takes
// "8.5" for text, so the separator brings the comma unless one is asked for.
TEST(ResultsGrading, DecimalsFollowTheSeparatorOrTheOption)
{
    TempDir dir;
    const std::string log = dir.Write(
        "log.txt", Cp(Record("А", "6-7", "6А", "10", "8") + Record("Б", "6-7", "6А", "10", "9")));
    const struct {
        std::vector<std::string> options;
        const char *row;
    } rows[] = {
        {{}, "6-7,2,8,8.5,9\r\n"},
        {{"--separator", ";"}, "6-7;2;8;8,5;9\r\n"},
        {{"--separator", ";", "--decimal-point"}, "6-7;2;8;8.5;9\r\n"},
        {{"--tsv", "--decimal-comma"}, "6-7\t2\t8\t8,5\t9\r\n"},
        {{"--decimal-comma"}, "6-7,2,8,\"8,5\",9\r\n"},
    };
    for (const auto &row : rows) {
        std::vector<std::string> args = {log, "--summary", "--no-bom"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const ToolRun run = ToolRun::Results(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.out.ends_with(row.row)) << run.out;
    }
    ToolRun run = ToolRun::Results({log, "--summary", "--decimal-comma", "--decimal-point"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("choose one of --decimal-comma and --decimal-point"), std::string::npos);
    run = ToolRun::Results({log, "--html", "--decimal-comma"});
    EXPECT_EQ(run.code, 2);
}

// A log an editor saved again in UTF-8 (with or without a byte order mark, with LF line ends):
// read, with a note, as the Windows-1251 log would be.
TEST(ResultsGrading, AUtf8LogIsReadWithANote)
{
    const std::string records =
        Record("Иванов", "6-7", "6А", "10", "10") + Record("Петров", "8-9", "8Б", "10", "7");
    std::string lf = records;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    const std::string expected = "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                                 "01.02.2024,09:15:00,Иванов,6-7,6А,10,10\r\n"
                                 "01.02.2024,09:15:00,Петров,8-9,8Б,10,7\r\n";
    for (const std::string &bytes : {records, "\xEF\xBB\xBF" + records, lf}) {
        TempDir dir;
        const std::string log = dir.Write("log.txt", bytes);
        const ToolRun run = ToolRun::Results({log, "--no-bom"});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, log + ", the log is saved in UTF-8 (an editor saved it again?) and was "
                                 "read as such; the program appends its records in "
                                 "Windows-1251, so save the log back as Windows-1251 before the "
                                 "next test\n");
    }
    TempDir dir;
    const ToolRun run = ToolRun::Results({dir.Write("log.txt", Cp(records)), "--no-bom"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, expected);
}

} // namespace
} // namespace tavelin::tools
