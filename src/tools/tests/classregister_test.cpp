// The class register the teacher's window exports: which test of a pupil counts, the order of
// the rows, the classes folded, and the bytes of the CSV and of the workbook as a spreadsheet
// program reads it.
#include "classregister.h"
#include "cp1251.h"
#include "languagescope.h"
#include "resultssummary.h"
#include "tempdir.h"
#include "toolerror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

// One test of a pupil in UTF-8. The defaults fill in what a case does not care about: 7 of 10 in
// band 6-7, whose best score is 10, hence the 70 and the mark 4 in the expected rows that keep
// them. Cases give the fields by position, so one that sets the score has to give the date and the
// time before it.
struct Taken {
    const char *name;
    const char *typedClass;
    const char *date = "15.12.2026";
    const char *time = "10:00:00";
    std::int32_t score = 7;
    const char *band = "6-7";
    std::int32_t count = 10;
};

// Makes one log record of each test and keeps their order, which counts where a date cannot be
// read. The register holds its texts in Windows-1251, so names, dates and typed classes are
// converted; each must have a form there, as the optional is dereferenced directly. Time and
// ClassBand are plain ASCII, the same bytes in both encodings, and are copied as they are.
std::vector<ResultRecord> Records(const std::vector<Taken> &tests)
{
    std::vector<ResultRecord> records;
    for (const Taken &test : tests) {
        ResultRecord record;
        record.Date = *Utf8ToCp1251(test.date);
        record.Time = test.time;
        record.Name = *Utf8ToCp1251(test.name);
        record.ClassBand = test.band;
        record.ThirdField = *Utf8ToCp1251(test.typedClass);
        record.QuestionCount = test.count;
        record.Score = test.score;
        records.push_back(record);
    }
    return records;
}

// A row as "class|name|date|score|best|share|mark|tests", UTF-8; "-" for what is not known.
std::string Shown(const RegisterRow &row)
{
    // Serves the optional share and the optional mark alike: only an empty optional gives "-",
    // while a share of 0 would be shown as "0". Best is a plain number whose 0 means that there is
    // no best score, so it is tested by itself below.
    auto known = [](const auto &value) {
        return value ? std::to_string(*value) : "-";
    };
    return Cp1251ToUtf8(row.Class) + "|" + Cp1251ToUtf8(row.Name) + "|" + Cp1251ToUtf8(row.Date) +
           "|" + std::to_string(row.Score) + "|" + (row.Best ? std::to_string(row.Best) : "-") +
           "|" + known(row.SharePercent()) + "|" + known(row.Mark) + "|" +
           std::to_string(row.Tests);
}

// Keeps the order of the rows, so that one comparison of vectors checks both which rows there are
// and how they are sorted.
std::vector<std::string> Shown(const std::vector<RegisterRow> &rows)
{
    std::vector<std::string> shown;
    for (const RegisterRow &row : rows)
        shown.push_back(Shown(row));
    return shown;
}

TEST(ClassRegister, RowsPerPupilInOrder)
{
    // Rows come by class and then by pupil, whatever the order of the tests. In the first case Ё
    // has to be folded to get the expected order: its byte in Windows-1251 stands before that of
    // А, so by bytes Ёлкин would come ahead of Абрамов instead of between ежов and Жуков.
    const struct {
        const char *name;
        // Class and name together make a pupil, with case and the number of blanks ignored:
        // "козлов  ян" of "9 а" and "Козлов Ян" of "9а" share one row of 3 tests. The test that
        // counts there is the first in the log, at 08:00:00, since the last one was taken a second
        // earlier. Its 15 of 19 is 78.9 percent, shown as 79.
        std::vector<Taken> tests;              // in the log's order
        // Without a value the rows of every class are expected. An empty string could not say
        // that, as a class left empty is a class too.
        std::optional<const char *> onlyClass; // typed, folded by ClassKey
        // The class is shown as first typed in the log, not as the row's own pupil typed it:
        // Андреев typed "7а" but stands under "7 А", from the earlier test of Сидоров.
        std::vector<std::string> rows;
    } cases[] = {
        {"surnames in the alphabet's order, case aside and Ё with Е",
         {{"Жуков Иван", "7а"},
          {"Ёлкин Пётр", "7а"},
          {"ежов Олег", "7а"},
          {"Егоров Антон", "7а"},
          {"Абрамов Юрий", "7а"},
          {"Smith John", "7а"}},
         {},
         {"7а|Smith John|15.12.2026|7|10|70|4|1", "7а|Абрамов Юрий|15.12.2026|7|10|70|4|1",
          "7а|Егоров Антон|15.12.2026|7|10|70|4|1", "7а|ежов Олег|15.12.2026|7|10|70|4|1",
          "7а|Ёлкин Пётр|15.12.2026|7|10|70|4|1", "7а|Жуков Иван|15.12.2026|7|10|70|4|1"}},
        {"the surname first, then the rest of the name, however many blanks stand between",
         {{"Иванова Анна", "7а"}, {"Иванов  Пётр", "7а"}, {" Иванов Антон", "7а"}},
         {},
         {"7а| Иванов Антон|15.12.2026|7|10|70|4|1", "7а|Иванов  Пётр|15.12.2026|7|10|70|4|1",
          "7а|Иванова Анна|15.12.2026|7|10|70|4|1"}},
        {"one class however typed, shown as first typed, classes by their numbers",
         {{"Петров Олег", "11б"},
          {"Сидоров Иван", "7 А"},
          {"Белов Ян", "7A"}, // a Latin A
          {"Андреев Лев", "7а"},
          {"Орлов Илья", "8в"}},
         {},
         {"7 А|Андреев Лев|15.12.2026|7|10|70|4|1", "7 А|Белов Ян|15.12.2026|7|10|70|4|1",
          "7 А|Сидоров Иван|15.12.2026|7|10|70|4|1", "8в|Орлов Илья|15.12.2026|7|10|70|4|1",
          "11б|Петров Олег|15.12.2026|7|10|70|4|1"}},
        {"the latest test counts, by its date and time, not its place in the log",
         {{"Козлов Ян", "9а", "16.12.2026", "08:00:00", 15, "8-9"},
          {"Козлов Ян", "9а", "15.12.2026", "14:00:00", 9, "8-9"},
          {"козлов  ян", "9 а", "16.12.2026", "07:59:59", 5, "8-9"}},
         {},
         {"9а|Козлов Ян|16.12.2026|15|19|79|4|3"}},
        {"the later in the log where a date cannot be read",
         {{"Козлов Ян", "9а", "16.12.2026", "08:00:00", 15, "8-9"},
          {"Козлов Ян", "9а", "вчера", "08:00:00", 17, "8-9"}},
         {},
         {"9а|Козлов Ян|вчера|17|19|89|5|2"}},
        {"one pupil's name in two classes is two rows",
         {{"Козлов Ян", "9а"}, {"Козлов Ян", "9б"}},
         {},
         {"9а|Козлов Ян|15.12.2026|7|10|70|4|1", "9б|Козлов Ян|15.12.2026|7|10|70|4|1"}},
        {"one class of several, however typed",
         {{"Петров Олег", "11б"}, {"Сидоров Иван", "7 А"}, {"Белов Ян", "7а"}},
         "7A",
         {"7 А|Белов Ян|15.12.2026|7|10|70|4|1", "7 А|Сидоров Иван|15.12.2026|7|10|70|4|1"}},
        {"a class the records do not hold", {{"Петров Олег", "11б"}}, "5в", {}},
        {"a class band that is none has no best score and no mark; an empty class is one too",
         {{"Петров Олег", "", "15.12.2026", "10:00:00", 3, "12-13", 5}},
         {},
         {"|Петров Олег|15.12.2026|3|-|-|-|1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a case without a class does not inherit the key of the
        // one before it.
        std::optional<std::string> key;
        if (c.onlyClass)
            key = ClassKey(*Utf8ToCp1251(*c.onlyClass));
        // The expected marks rest on the default thresholds, by which 70 and 79 percent give 4 and
        // 89 gives 5.
        EXPECT_EQ(Shown(ClassRegister(Records(c.tests), MarkThresholds{}, key)), c.rows);
    }
}

TEST(ClassRegister, MarksFollowTheThresholds)
{
    // 6 of 10 in band 6-7 is 60 percent, a 3 by the default thresholds.
    const auto records = Records({{"Петров Олег", "7а", "15.12.2026", "10:00:00", 6}});
    EXPECT_EQ(ClassRegister(records, MarkThresholds{})[0].Mark, 3);
    // The same 60 percent now lies exactly on the second threshold and gets the higher mark, so a
    // threshold is reached by equality.
    EXPECT_EQ(ClassRegister(records, MarkThresholds{90, 60, 30})[0].Mark, 4);
}

TEST(ClassRegister, ClassesOnceEachByNumber)
{
    // Four tests give three classes, as the second and the third have one key. 11б is first in the
    // log but last in the list, because 11 is compared as a number.
    const auto classes =
        RegisterClasses(Records({{"А", "11б"}, {"Б", "7 А"}, {"В", "7a"}, {"Г", "8в"}}));
    std::vector<std::string> shown;
    for (const RegisterClass &c : classes)
        shown.push_back(Cp1251ToUtf8(c.Shown));
    EXPECT_EQ(shown, (std::vector<std::string>{"7 А", "8в", "11б"}));
    // The key is the folded class and not the text shown: here it equals the key of "7А", typed
    // without the blank.
    EXPECT_EQ(classes[0].Key, ClassKey(*Utf8ToCp1251("7А")));
}

// The register's rows for the files: a formula-like name, a comma, a class band that is none, a
// date that cannot be read.
std::vector<RegisterRow> SampleRows()
{
    // Ёлкин's later test, 4 of 10 on 03.01.2027, stands before the earlier one in the log, so the
    // files must show 4 and not 8, with 2 as the number of tests.
    return ClassRegister(Records({{"=1+1 Ян", "7а", "15.12.2026", "10:00:00", 9},
                                  {"Ёлкин Пётр, мл.", "7а", "03.01.2027", "10:00:00", 4},
                                  {"Орлов Илья", "7а", "вчера", "10:00:00", 3, "12-13"},
                                  {"Ёлкин Пётр, мл.", "7а", "02.01.2027", "10:00:00", 8}}),
                         MarkThresholds{});
}

TEST(ClassRegister, CsvAsTheToolsWriteTables)
{
    std::ostringstream english;
    WriteRegisterCsv(SampleRows(), english);
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows and would swallow the C of "Class". A field with a comma is quoted, a name that
    // begins with = gets an apostrophe in front, and what is not known stays an empty field.
    EXPECT_EQ(english.str(), "\xEF\xBB\xBF"
                             "Class,Name,Date,Score,Best possible,\"Share, %\",Mark,Tests\r\n"
                             "7а,'=1+1 Ян,15.12.2026,9,10,90,5,1\r\n"
                             "7а,\"Ёлкин Пётр, мл.\",03.01.2027,4,10,40,2,2\r\n"
                             "7а,Орлов Илья,вчера,3,,,,1\r\n");

    // Set after the English table is written, as the headings follow the language in force at the
    // time of writing.
    i18n::LanguageScope russian("ru");
    std::ostringstream translated;
    // Without rows the table still has its byte order mark and its headings.
    WriteRegisterCsv({}, translated);
    EXPECT_EQ(translated.str(), "\xEF\xBB\xBF"
                                "Класс,Ф.И.О.,Дата,Результат,Наилучший возможный,\"Доля, %\","
                                "Оценка,Тестов\r\n");
}

// The workbook as a spreadsheet program reads it: headless LibreOffice turns it into CSV (the
// cells as it shows them), which is compared cell for cell.
TEST(ClassRegister, WorkbookAsASpreadsheetReadsIt)
{
    // Stays null when neither path exists; GTEST_SKIP then returns from the test before anything
    // is written.
    const char *office = nullptr;
    for (const char *candidate : {"/usr/bin/soffice", "/usr/bin/libreoffice"}) {
        if (std::filesystem::exists(candidate)) {
            office = candidate;
            break;
        }
    }
    if (!office)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir dir;
    const std::string workbook = dir.File("register.xlsx");
    WriteRegisterWorkbook(SampleRows(), workbook);

    // The time is only printed and not held to a limit. A steady clock is not moved by a change of
    // the system's time.
    const auto start = std::chrono::steady_clock::now();
    // Its own profile and home, so that nothing of the user's is read or written, and a run
    // beside another does not wait for its lock.
    const std::string command =
        std::string("HOME='") + dir.path() + "' '" + office + "' -env:UserInstallation=file://" +
        dir.path() +
        "/profile --headless --norestore "
        "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
        dir.path() + "' '" + workbook + "' >'" + dir.path() + "/office.log' 2>&1";
    // The converter's own words went to office.log, so they are read back to explain a failed run.
    // ASSERT ends the test here, since a failed run leaves nothing worth comparing.
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.Read("office.log");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    std::printf("LibreOffice took %.1f s\n", seconds.count());

    // Unlike in the CSV above, the name has no apostrophe: its cell holds text, which is shown as
    // it is and not computed. The share appears with a percent sign.
    EXPECT_EQ(dir.Read("register.csv"),
              "Class,Name,Date,Score,Best possible,\"Share, %\",Mark,Tests\n"
              "7а,=1+1 Ян,15.12.2026,9,10,90%,5,1\n"
              "7а,\"Ёлкин Пётр, мл.\",03.01.2027,4,10,40%,2,2\n"
              "7а,Орлов Илья,вчера,3,,,,1\n");
}

TEST(ClassRegister, WorkbookThatCannotBeWrittenLeavesNothing)
{
    TempDir dir;
    const std::string missing = dir.File("no-such-folder") + "/register.xlsx";
    // Caught by hand rather than with EXPECT_THROW, because the message must also name the path.
    try {
        WriteRegisterWorkbook(SampleRows(), missing);
        FAIL() << "written into a folder that is not there";
    } catch (const ToolError &error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    // A folder in the workbook's place stays as it was, and nothing is left beside it.
    const std::string folder = dir.File("register.xlsx");
    std::filesystem::create_directory(folder);
    // The name is taken by a folder, so the writer has to fail without removing or replacing it.
    EXPECT_THROW(WriteRegisterWorkbook(SampleRows(), folder), ToolError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The one entry is the folder made above. A temporary file left behind, or a no-such-folder
    // created by the first attempt, would make it 2. The empty braces give a default
    // directory_iterator, which is the end.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace
} // namespace tavelin::tools
