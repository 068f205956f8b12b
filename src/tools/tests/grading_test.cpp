/*
 * Writes small results logs, runs the results tool on them and compares its tables, its notes on
 * standard error and its exit code; a few tests call ClassKey, NaturalLess and JudgeLogEncodings
 * directly. Logs are put together from Record in UTF-8 and turned into the log's own bytes by Cp,
 * or left in UTF-8 where the encoding is the subject. The expected exit code is 0 for a log read
 * without remarks, 1 when the output was made but something had to be noted, and 2 when the
 * options are refused.
 */
#include "cp1251.h"
#include "resultslogreader.h"
#include "resultssummary.h"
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

// For text that has a Windows-1251 form, as the optional is dereferenced directly. ASCII passes
// through with its bytes unchanged.
std::string Cp(const std::string &utf8)
{
    return *Utf8ToCp1251(utf8);
}

// Still in UTF-8, so that a test can append records before it converts the whole. It holds band
// 8-9 with two question counts, 10 and 12, whose best scores differ, and a band "5" that has no
// best score.
const std::string kLog =
    Record("Иванов", "6-7", "6А", "10", "10") + Record("Петров", "8-9", "8Б", "10", "7") +
    Record("Сидоров", "10-11", "10А", "10", "27") + Record("Орлов", "8-9", "8Б", "12", "20") +
    Record("Носов", "5", "5А", "10", "3");

TEST(ResultsGrading, BestPossibleScoreAndShareOfEveryTest)
{
    TempDir dir;
    // Without a byte order mark the output can be compared from its first heading on.
    const ToolRun run = ToolRun::Results({dir.Write("log.txt", Cp(kLog)), "--grades", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The best score depends on band and question count: 10 questions give 10, 19 or 27, and 12
    // questions in band 8-9 give 23. Shares are rounded, so 7 of 19 (36.8) is 37 and 20 of 23
    // (86.96) is 87. Band "5" leaves both columns empty and is no error, as the exit code 0 shows.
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
    // With these two, band 8-9 with 10 questions holds the scores 7, 19 and 9, whose median is 9
    // once they are sorted.
    const std::string log =
        dir.Write("log.txt", Cp(kLog + Record("Котов", "8-9", "8А", "10", "19") +
                                Record("Лисин", "8-9", "8Б", "10", "9")));
    ToolRun run = ToolRun::Results({log, "--summary", "--grades", "--tsv", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    // Tests of one band with different question counts stay apart, as their best scores differ.
    // The band without a best score comes last.
    EXPECT_EQ(run.out, "Класс\tКоличество вопросов\tЛучший возможный\tТестов\tМинимум\tМедиана\t"
                       "Максимум\r\n"
                       "6-7\t10\t10\t1\t10\t10\t10\r\n"
                       "8-9\t10\t19\t3\t7\t9\t19\r\n"
                       "8-9\t12\t23\t1\t20\t20\t20\r\n"
                       "10-11\t10\t27\t1\t27\t27\t27\r\n"
                       "5\t10\t\t1\t3\t3\t3\r\n");

    run = ToolRun::Results({log, "--summary", "--by-class", "--tsv", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    // By typed class the question counts are put together: 8Б has 7 and 9 of 10 questions and 20
    // of 12. The order is that of the class numbers, so 5А now comes first and 10А last.
    EXPECT_EQ(run.out, "ЮГП\tКласс\tТестов\tМинимум\tМедиана\tМаксимум\tДругие написания ЮГП\r\n"
                       "5А\t5\t1\t3\t3\t3\t\r\n"
                       "6А\t6-7\t1\t10\t10\t10\t\r\n"
                       "8А\t8-9\t1\t19\t19\t19\t\r\n"
                       "8Б\t8-9\t3\t7\t9\t20\t\r\n"
                       "10А\t10-11\t1\t27\t27\t27\t\r\n");
}

// Pupils type their class as they please: "7А", "7а", "7 А" and "7A" (a Latin A) are one class,
// shown as first typed with the other spellings beside it, and classes come in the order of
// their numbers.
TEST(ResultsGrading, OneClassHoweverItIsTyped)
{
    TempDir dir;
    const std::string log = dir.Write(
        "log.txt",
        Cp(Record("А", "10-11", "11 В", "10", "20") + Record("Б", "6-7", "7А", "10", "4") +
           Record("В", "6-7", "7а", "10", "6") + Record("Г", "6-7", "7 А", "10", "8") +
           Record("Д", "6-7", "7A", "10", "9") + Record("Е", "6-7", "7Б", "10", "5") +
           Record("Ж", "10-11", "11в", "10", "21")));
    const ToolRun run = ToolRun::Results({log, "--summary", "--by-class", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    // An even number of scores takes the mean of the middle two: 4, 6, 8 and 9 give 7, and 20 and
    // 21 give 20.5. The other spellings are listed in the order they were met.
    EXPECT_EQ(run.out, "ЮГП,Класс,Тестов,Минимум,Медиана,Максимум,Другие написания ЮГП\r\n"
                       "7А,6-7,4,4,7,9,7а; 7 А; 7A\r\n"
                       "7Б,6-7,1,5,5,5,\r\n"
                       "11 В,10-11,2,20,20.5,21,11в\r\n");
}

TEST(ResultsGrading, ClassKeysAndTheirNaturalOrder)
{
    // Case and blanks do not count, a no-break space and blanks at the ends included.
    for (const char *same : {"7а", "7 А", "7A", "7a", " 7\u00A0А "})
        EXPECT_EQ(ClassKey(Cp(same)), ClassKey(Cp("7А"))) << same;
    // The folding must not go too far: another letter, another number or a doubled letter is
    // another class.
    for (const char *other : {"7Б", "7Д", "17А", "7АА"})
        EXPECT_NE(ClassKey(Cp(other)), ClassKey(Cp("7А"))) << other;
    // Here the Latin B in the middle of a class is folded while the Ё beside it stays comparable.
    EXPECT_EQ(ClassKey(Cp("10 ВЁ")), ClassKey(Cp("10BЁ")));
    // Every Latin look-alike, in both cases, as the Cyrillic letter it looks like.
    const std::pair<const char *, const char *> lookAlikes[] = {
        {"7A", "7А"}, {"7B", "7В"}, {"7C", "7С"}, {"7E", "7Е"}, {"7e", "7е"},
        {"7H", "7Н"}, {"7K", "7К"}, {"7M", "7М"}, {"7O", "7О"}, {"7P", "7Р"},
        {"7T", "7Т"}, {"7X", "7Х"}, {"7y", "7у"}};
    for (const auto &[latin, cyrillic] : lookAlikes)
        EXPECT_EQ(ClassKey(Cp(latin)), ClassKey(Cp(cyrillic))) << latin;
    // Digits are compared as a number, so 100а follows 11б, and a leading zero has no weight: 07б
    // falls between 7а and 9в. The empty class comes first and one without a number last.
    const char *ordered[] = {"", "1а", "2а", "7а", "07б", "9в", "10а", "11а", "11б", "100а", "а"};
    // Neighbours are compared both ways, so a pair that counted as equal would fail as well.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(NaturalLess(Cp(ordered[i]), Cp(ordered[i + 1]))) << ordered[i];
        EXPECT_FALSE(NaturalLess(Cp(ordered[i + 1]), Cp(ordered[i]))) << ordered[i];
    }
    // Nothing is less than itself, as a comparison used for sorting must have it.
    EXPECT_FALSE(NaturalLess("7", "7"));
}

// Scores no test can reach, as a hand-edited log has them: reported like a damaged record.
TEST(ResultsGrading, ImpossibleScoresAreDamagedRecords)
{
    // The limit is the best score of the record's own band and question count, so 28 is too high
    // in 10-11 and 11 already is in 6-7. No questions allow only 0, and a negative count has a
    // wording of its own.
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
        {"fewer than no questions", Record("А", "8-9", "1", "-3", "2"),
         "line 9: damaged record skipped (the score 2 is above 0, the best possible score with -3 "
         "as the number of questions)"},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const std::string log =
            dir.Write("log.txt", Cp(Record("Б", "6-7", "1", "10", "10") + row.record));
        const ToolRun run = ToolRun::Results({log, "--no-bom"});
        EXPECT_EQ(run.code, 1) << row.name;
        // The whole of standard error is compared, so a second message about the same record would
        // fail.
        EXPECT_EQ(run.err, log + ", " + row.says + "\n") << row.name;
        // The damaged record is dropped and the good one before it is still written.
        EXPECT_EQ(run.out, "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                           "01.02.2024,09:15:00,Б,6-7,1,10,10\r\n")
            << row.name;
    }
}

TEST(ResultsGrading, SemicolonsForARussianSpreadsheet)
{
    TempDir dir;
    // The name contains the separator and has to be quoted; the comma in "8,Б" is ordinary text
    // once semicolons separate the fields.
    const std::string log =
        dir.Write("log.txt", Cp(Record("Петров; Пётр", "8-9", "8,Б", "10", "7")));
    ToolRun run = ToolRun::Results({log, "--separator", ";", "--no-bom"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Дата;Время;Ф.И.О.;Класс;ЮГП;Количество вопросов;Результат\r\n"
                       "01.02.2024;09:15:00;\"Петров; Пётр\";8-9;8,Б;10;7\r\n");
    // The rest are options that do not fit together or a separator that is not offered; each is
    // refused with 2.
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
    // The scores 8 and 9 have the median 8.5, the one number in the row with a decimal part. In
    // the last case the decimal comma is also the separator, so the number itself is quoted.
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
        // Only the end of the output is compared, as the headings above the row change with the
        // separator.
        EXPECT_TRUE(run.out.ends_with(row.row)) << run.out;
    }
    ToolRun run = ToolRun::Results({log, "--summary", "--decimal-comma", "--decimal-point"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("choose one of --decimal-comma and --decimal-point"), std::string::npos);
    // The HTML page does not take the option, even without --summary to go with it.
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
    // Erases the CR of each pair and leaves the LF. Every pass removes one pair, so the search
    // ends when none is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    const std::string expected = "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                                 "01.02.2024,09:15:00,Иванов,6-7,6А,10,10\r\n"
                                 "01.02.2024,09:15:00,Петров,8-9,8Б,10,7\r\n";
    // Plain, with a byte order mark, and with LF line ends. The mark must not end up in the first
    // line of the first record, or that record would not be recognised.
    for (const std::string &bytes : {records, "\xEF\xBB\xBF" + records, lf}) {
        TempDir dir;
        const std::string log = dir.Write("log.txt", bytes);
        const ToolRun run = ToolRun::Results({log, "--no-bom"});
        // Every record was read, yet the note alone makes the exit code 1.
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, log + ", the log is saved in UTF-8 (an editor saved it again?) and was "
                                 "read as such; the program appends its records in "
                                 "Windows-1251, so save the log back as Windows-1251 before the "
                                 "next test\n");
    }
    // The same records in Windows-1251 give the same table without a note, and so 0.
    TempDir dir;
    const ToolRun run = ToolRun::Results({dir.Write("log.txt", Cp(records)), "--no-bom"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, expected);
}

// A log saved again in UTF-8 by an editor and then appended to by the program holds both
// encodings; every record is read, each line in its own encoding, and the note names the lines.
TEST(ResultsGrading, EachPartOfAMixedLogIsReadInItsOwnEncoding)
{
    const std::string a = Record("Иванов", "6-7", "6А", "10", "10");
    const std::string b = Record("Петров", "8-9", "8Б", "10", "7");
    const std::string c = Record("Ёжиков", "8-9", "8Б", "10", "9");
    std::string lfB = b;
    for (std::size_t at; (at = lfB.find("\r\n")) != std::string::npos;)
        lfB.erase(at, 1);
    const struct {
        const char *what;
        std::string bytes;
        // The lines expected in the note. The dashes that end a record are ASCII and fit either
        // encoding; they are counted with the UTF-8 lines before them, so a part ends at 8, 16 or
        // 24.
        const char *lines;
    } rows[] = {
        {"saved in UTF-8 with a mark, then appended to", "\xEF\xBB\xBF" + a + b + Cp(c), "1 to 16"},
        {"a UTF-8 record with LF line ends between two of the program's", Cp(a) + lfB + Cp(c),
         "9 to 16"},
        {"two UTF-8 parts", a + Cp(b) + c, "1 to 8, 17 to 24"},
    };
    // One table for all rows: how a record was encoded must not show in what is read from it.
    const std::string expected = "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                                 "01.02.2024,09:15:00,Иванов,6-7,6А,10,10\r\n"
                                 "01.02.2024,09:15:00,Петров,8-9,8Б,10,7\r\n"
                                 "01.02.2024,09:15:00,Ёжиков,8-9,8Б,10,9\r\n";
    for (const auto &row : rows) {
        TempDir dir;
        const std::string log = dir.Write("log.txt", row.bytes);
        const ToolRun run = ToolRun::Results({log, "--no-bom"});
        EXPECT_EQ(run.code, 1) << row.what;
        EXPECT_EQ(run.out, expected) << row.what;
        EXPECT_EQ(run.err, log + ", lines " + row.lines +
                               " are saved in UTF-8 (an editor saved the log again?), the others "
                               "in Windows-1251, as the program appends them; each line was read "
                               "in its own encoding. Save the log as Windows-1251 before the next "
                               "test\n")
            << row.what;
    }
}

TEST(ResultsGrading, LinesAreJudgedOneByOne)
{
    // 24 lines, the odd ones in UTF-8 and the even ones in Windows-1251, so no two UTF-8 lines
    // join into a run. Of the twelve runs the first ten, 1 to 19, are named, and 21 and 23 become
    // "2 more".
    std::string alternating;
    for (int i = 0; i < 12; ++i)
        alternating += "я\r\n" + Cp("я\r\n");
    const struct {
        const char *what;
        std::string bytes;
        const char *utf8Lines; // "" when none
        // Whether some line can only be Windows-1251. ASCII lines decide nothing, so an empty or
        // pure ASCII log has neither encoding, and an ASCII line between UTF-8 lines does not
        // break their run.
        bool cp1251;
    } rows[] = {
        {"empty", "", "", false},
        {"ASCII alone", "Date: 1\r\n-----\r\n", "", false},
        {"Windows-1251 alone", Cp("Дата\r\nВремя\r\n"), "", true},
        {"UTF-8 alone", "Дата\r\nВремя\r\n", "1 to 2", false},
        // The parser ends a line at a lone CR and a lone LF as well; the numbers agree with it.
        {"lone CR and LF line ends", Cp("Дата\r\n") + "Дата\rВремя\n" + Cp("Ф\r\n"), "2 to 3",
         true},
        {"ASCII lines inside a UTF-8 run", "Дата\r\n-----\r\nДата\r\n" + Cp("Ф"), "1 to 3", true},
        {"nothing judged after the end mark", "Дата\r\n\x1A" + Cp("Ф"), "1", false},
        {"runs past the ten named", alternating, "1, 3, 5, 7, 9, 11, 13, 15, 17, 19 and 2 more",
         true},
    };
    for (const auto &row : rows) {
        const LogEncodings found = JudgeLogEncodings(row.bytes);
        EXPECT_EQ(found.LinesText(), row.utf8Lines) << row.what;
        // True when the expected text is not empty, as its first character is then not the closing
        // zero.
        EXPECT_EQ(found.anyUtf8(), *row.utf8Lines != 0) << row.what;
        EXPECT_EQ(found.cp1251, row.cp1251) << row.what;
    }
}

// A line longer than the reader's chunk is judged in pieces of whole characters, so a UTF-8
// character across a chunk's end does not make the line look like Windows-1251.
TEST(ResultsGrading, AUtf8LineLongerThanAChunkStaysUtf8)
{
    // The single byte in front puts each two-byte "я" at an odd offset, so a chunk of even length
    // ends in the middle of one. The line comes to 1,200,001 bytes.
    std::string stray = "x";
    for (int i = 0; i < 600000; ++i)
        stray += "я";
    TempDir dir;
    const std::string log =
        dir.Write("log.txt", stray + "\r\n" + Record("Иванов", "6-7", "6А", "10", "10"));
    const ToolRun run = ToolRun::Results({log, "--no-bom"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.ends_with("01.02.2024,09:15:00,Иванов,6-7,6А,10,10\r\n")) << run.out;
    // The long line is noted as no part of a record, but it does not spoil the judgement: the log
    // as a whole counts as UTF-8, and the record after it is read.
    EXPECT_EQ(run.err, log +
                           ", the log is saved in UTF-8 (an editor saved it again?) and was "
                           "read as such; the program appends its records in Windows-1251, so "
                           "save the log back as Windows-1251 before the next test\n" +
                           log + ", line 1: not part of a record, skipped\n");
}

// A record kept in the pending file may be written twice after a crash: an exact repeat is
// counted once, in the table, the summary and the page alike; a record that differs in any line
// (the time here) is another test.
TEST(ResultsGrading, AnExactRepeatOfARecordIsCountedOnce)
{
    const std::string a = Record("Иванов", "6-7", "6А", "10", "8");
    std::string later = a;
    // The new time is as long as the old one, and nothing else in the record changes.
    later.replace(later.find("09:15:00"), 8, "09:16:00");
    TempDir dir;
    const std::string log =
        dir.Write("log.txt", Cp(a + Record("Петров", "6-7", "6А", "10", "9") + a + later + a));
    const std::string repeats =
        log +
        ", line 17: the record repeats, all eight lines, the one on line 1 (a kept record "
        "written again?); counted once\n" +
        log +
        ", line 33: the record repeats, all eight lines, the one on line 1 (a kept record "
        "written again?); counted once\n";

    ToolRun run = ToolRun::Results({log, "--no-bom"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                       "01.02.2024,09:15:00,Иванов,6-7,6А,10,8\r\n"
                       "01.02.2024,09:15:00,Петров,6-7,6А,10,9\r\n"
                       "01.02.2024,09:16:00,Иванов,6-7,6А,10,8\r\n");
    EXPECT_EQ(run.err, repeats);

    run = ToolRun::Results({log, "--summary", "--no-bom"});
    // Three tests with the scores 8, 9 and 8; with the repeats there would be five.
    EXPECT_TRUE(run.out.ends_with("6-7,3,8,8,9\r\n")) << run.out;
    EXPECT_EQ(run.err, repeats);

    // The page in English, as the test's reader has no language set (its Russian is checked
    // with the page's own tests).
    run = ToolRun::Results({log, "--html"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("<tr><th scope=\"row\">Tests</th><td class=\"n\">3</td>"),
              std::string::npos);
    // The page also lists the repeats by their line, here the second one, while standard error
    // carries the same notes as before.
    EXPECT_NE(run.out.find("<td class=\"n\">33</td><td>repeated record counted once</td><td>all "
                           "eight lines are those of the record from line 1</td>"),
              std::string::npos);
    EXPECT_EQ(run.err, repeats);
}

} // namespace
} // namespace tavelin::tools
