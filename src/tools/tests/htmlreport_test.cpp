/*
 * Checks the HTML page that the results tool makes from logs of test records. Most tests build a
 * small log with Record, run the tool with --html and search the page, the error output and the
 * exit code for exact text; a few fill an HtmlReport by Add and then read Groups or Write. The
 * language comes from the LanguageScope alive while the page is made, so the scope has to be set
 * up before the run. Exit code 0 or 1 comes with a page, 1 when a damaged record was skipped, and
 * 2 means no page. Expected line numbers rest on eight lines to a whole record, so a change to a
 * log's records shifts them.
 */
#include "cp1251.h"
#include "htmlreport.h"
#include "languagescope.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

// The no-break space U+00A0 in UTF-8. The page puts it between a number and its word or sign and
// between groups of digits, so an expected text with a plain space there would not be found.
const std::string kNbsp = "\xC2\xA0";

// The tool's run for a reader whose language is Russian, as most of the page's texts below are
// checked in it: the page as it was before it had an English original.
ToolRun RussianRun(const std::vector<std::string> &args)
{
    // Has to outlive the run on the next line: the texts are chosen while the tool works, and the
    // language set here ends with this function.
    i18n::LanguageScope russian("ru");
    return ToolRun::Results(args);
}

// The defaults make one acceptable record, 7 points of the 10 possible in class 6-7, so a test
// names just the fields it is about. Designated initializers must follow the order of declaration,
// so reordering these fields breaks calls such as {.name, .classBand, .score}.
struct Entry {
    std::string name;
    std::string classBand = "6-7";
    std::string count = "10";
    std::string score = "7";
    std::string date = "01.02.2024";
    std::string time = "09:15:00";
};

// A record as the program writes it, Windows-1251 with CR LF; `leaveOut` drops a line (1 to 8).
std::string Record(const Entry &e, std::size_t leaveOut = 0)
{
    // The reader compares the start of a line with its label, spaces included, so the padding
    // before the colons matters. The order is what `leaveOut` counts: 4 is the class band, 6 the
    // number of questions, 7 the score.
    const std::string lines[] = {"Дата  : " + e.date,
                                 "Время : " + e.time,
                                 "Ф.И.О.: " + e.name,
                                 "Класс : " + e.classBand,
                                 "ЮГП   : 5А",
                                 "Количество вопросов: " + e.count,
                                 "Результат          : " + e.score,
                                 std::string(46, '-')};
    std::string utf8;
    for (std::size_t i = 0; i < 8; ++i) {
        // Lines are counted from 1 here, so the default 0 matches none and the record stays whole.
        // A dropped line leaves seven, and what follows moves up by one.
        if (i + 1 != leaveOut)
            utf8 += lines[i] + "\r\n";
    }
    // The text is put together in UTF-8, as this source is, and converted once at the end. The
    // result is dereferenced without a check, so names and other fields must consist of characters
    // that Windows-1251 has.
    return *Utf8ToCp1251(utf8);
}

// A record for HtmlReport::Add without going through a log, with just the fields the grouping and
// figures need. Band and question count choose the group, and together they give the best possible
// score.
ResultRecord Scored(std::string band, std::int32_t count, std::int32_t score)
{
    ResultRecord record;
    record.Name = "Ученик";
    record.ClassBand = std::move(band);
    record.QuestionCount = count;
    record.Score = score;
    return record;
}

// One row of a band's figures as the page shows it.
std::string FigureRow(const std::string &what, const std::string &value, const std::string &share)
{
    // Value and share go in as they are, so callers pass them already formatted. Matching the row
    // as a whole ties a figure to its label and its share; a search for "7" alone would succeed
    // almost anywhere on the page.
    return "<tr><th scope=\"row\">" + what + "</th><td class=\"n\">" + value +
           "</td><td class=\"n\">" + share + "</td></tr>";
}

std::string Percent(const std::string &value)
{
    // The number is passed as text with its decimal comma, as in "40,0", so a wrong rounding or
    // separator on the page fails the search.
    return value + kNbsp + "%";
}

// Counts matches that do not overlap, as the search resumes behind the one just found. `what` must
// not be empty: an empty text is found at the same position again and the loop would not end.
std::size_t Occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// Class 6-7 with three tests (odd: the middle score), 8-9 with only a damaged record, 10-11 with
// four (even: the mean of the middle two), a name that holds markup, in that order.
std::string KnownLog()
{
    return Record({.name = "Иванов Пётр", .score = "7"}) +
           Record({.name = "Петров <b>& \"Вася\" 'В'", .score = "4"}) +
           Record({.name = "Сидорова Анна", .score = "9"}) +
           Record({.name = "Повреждённый", .classBand = "8-9"}, 4) +
           Record({.name = "Кузнецова Мария", .classBand = "10-11", .score = "20"}) +
           Record({.name = "Смирнов Олег", .classBand = "10-11", .score = "15"}) +
           Record({.name = "Орлов Иван", .classBand = "10-11", .score = "25"}) +
           Record({.name = "Волков Дмитрий", .classBand = "10-11", .score = "11"});
}

// Follows one log through to the finished page. In 6-7 the mean is 20 / 3 = 6,7, or 66,7 % of 10.
// In 10-11 the median is (15 + 20) / 2 = 17,5, or 64,8 % of 27, and the mean 71 / 4 = 17,75 is
// shown as 17,8. Its share is 65,7 %, taken from the unrounded mean: 17,8 / 27 would give 65,9 %.
TEST(HtmlReport, KnownFiguresPerClassBandWithSharesOfTheBest)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", KnownLog());
    const ToolRun run = RussianRun({log, "--html"});
    EXPECT_EQ(run.code, 1) << run.err; // the damaged record is reported
    const std::string &page = run.out;

    // 6-7, 10 questions: best 10; scores 4, 7, 9.
    for (const std::string &row :
         {FigureRow("Наименьший", "4", Percent("40,0")), FigureRow("Медиана", "7", Percent("70,0")),
          FigureRow("Среднее", "6,7", Percent("66,7")),
          FigureRow("Наибольший", "9", Percent("90,0")),
          FigureRow("Наилучший возможный", "10", Percent("100")),
          // 10-11, 10 questions: best 1 + 2 + 3 * 8 = 27; scores 11, 15, 20, 25.
          FigureRow("Наименьший", "11", Percent("40,7")),
          FigureRow("Медиана", "17,5", Percent("64,8")),
          FigureRow("Среднее", "17,8", Percent("65,7")),
          FigureRow("Наибольший", "25", Percent("92,6")),
          FigureRow("Наилучший возможный", "27", Percent("100"))})
        EXPECT_NE(page.find(row), std::string::npos) << row;
    // The damaged record counts in neither band: three tests here and four below, seven of the
    // eight records in the log.
    EXPECT_NE(page.find("<tr><th scope=\"row\">Тестов</th><td class=\"n\">3</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th scope=\"row\">Тестов</th><td class=\"n\">4</td>"),
              std::string::npos);

    // One section and one chart per band present, in the bands' order; 8-9 has none.
    const std::size_t first = page.find("<h2>Класс 6-7</h2>");
    const std::size_t second = page.find("<h2>Класс 10-11</h2>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // The order is checked by position, which has a meaning only once both headings are known to
    // be there, hence the two ASSERTs before it. As plain text "10-11" would sort ahead of "6-7".
    EXPECT_LT(first, second);
    EXPECT_EQ(page.find("Класс 8-9"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "<section class=\"band\">"), 2u);
    EXPECT_EQ(Occurrences(page, "<svg "), 2u);
    // Charts are numbered through the page, so the second band's title has the id chart2-title.
    // The words take the Russian form for their number: 10 вопросов, 4 теста.
    EXPECT_NE(page.find("<title id=\"chart2-title\">Гистограмма баллов: класс 10-11, 10" + kNbsp +
                        "вопросов, 4" + kNbsp + "теста</title>"),
              std::string::npos);
    EXPECT_NE(page.find("баллы 4: 1" + kNbsp + "тест; баллы 7: 1" + kNbsp + "тест; баллы 9: 1" +
                        kNbsp + "тест."),
              std::string::npos);

    // The tests by class band, then by name, each with its share of the best.
    std::size_t at = 0;
    for (const char *name :
         {"Иванов Пётр", "Петров &lt;b&gt;&amp; &quot;Вася&quot; &#39;В&#39;", "Сидорова Анна",
          "Волков Дмитрий", "Кузнецова Мария", "Орлов Иван", "Смирнов Олег"}) {
        // Each search starts where the last name was found, so a name that stands too early on the
        // page is missed and the test fails. This checks order and presence in one pass.
        const std::size_t next = page.find(std::string("<td>") + name + "</td>", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
    // The row of the test with 20 points: 10 questions, score 20, and 20 / 27 = 74,1 %.
    EXPECT_NE(page.find("<td class=\"n\">10</td><td class=\"n\">20</td><td class=\"n\">" +
                        Percent("74,1") + "</td>"),
              std::string::npos);
    // The escaped name was found above; these two make sure that the raw form does not appear
    // somewhere else, such as in a heading or a chart.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("\"Вася\""), std::string::npos);

    // The damaged record with the line number the terminal gets too.
    EXPECT_EQ(run.err.rfind(log + ", ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("25"), std::string::npos) << run.err;
    EXPECT_NE(page.find("<td class=\"n\">25</td><td>повреждённая запись пропущена</td>"),
              std::string::npos);
    // A record that lacks a line is listed by its line number and reason, and the name in it stays
    // off the page.
    EXPECT_EQ(page.find("Повреждённый"), std::string::npos);
}

TEST(HtmlReport, ThePageNeedsNothingFromOutside)
{
    TempDir dir;
    const ToolRun run = ToolRun::Results({dir.Write("results.log", KnownLog()), "--html"});
    const std::string &page = run.out;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The policy lets a browser load nothing and apply just the styles written in the page itself,
    // so a style or script from elsewhere would not work even if one were added.
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
              std::string::npos);
    // These are the usual ways for a page to fetch or link to something. The search is over plain
    // text, so a harmless sentence that contains one of them would fail as well.
    for (const char *outside : {"<script", "<link", "<img", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // The names come from the log in Windows-1251; a byte copied without conversion would show up
    // here as malformed UTF-8.
    EXPECT_TRUE(IsValidUtf8(page));
    EXPECT_NE(page.find("@media print"), std::string::npos);
}

TEST(HtmlReport, AnEmptyLogSaysThereAreNoTestsYet)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", "");
    // The empty language name gives the English texts. The Russian total needs the plural for
    // zero, "0 тестов".
    for (const auto &[language, total, none] :
         std::vector<std::tuple<const char *, std::string, std::string>>{
             {"", "0" + kNbsp + "tests in all.", "There is no test in the log yet."},
             {"ru", "Всего 0" + kNbsp + "тестов.", "В журнале пока нет ни одного теста."}}) {
        i18n::LanguageScope scope(language);
        const ToolRun run = ToolRun::Results({log, "--html"});
        // An empty log is no error: the exit code is 0, nothing goes to the error output and the
        // page is still made, with a sentence in place of charts and tables.
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("<code>" + log + "</code>. " + total + "</p>"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(none), std::string::npos) << language;
        EXPECT_EQ(run.out.find("<svg"), std::string::npos);
        EXPECT_EQ(run.out.find("<table"), std::string::npos);
    }
}

TEST(HtmlReport, SeveralLogsMakeOnePageInTheirOrder)
{
    TempDir dir;
    const std::string a = dir.Write("room1.log", Record({.name = "Первый", .score = "2"}) +
                                                     Record({.name = "Второй", .score = "3"}));
    const std::string b = dir.Write("room2.log", Record({.name = "Третий", .score = "5"}) +
                                                     Record({.name = "Четвёртый"}, 7));
    const std::string output = dir.File("report.html");
    const ToolRun run = RussianRun({a, b, "--html", "-o", output});
    EXPECT_EQ(run.code, 1);
    // With -o the page goes to the file and standard output stays empty. The page is made although
    // one record was damaged.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(b + ", ", 0), 0u) << run.err;
    const std::string page = dir.Read("report.html");
    EXPECT_NE(page.find("<tr><th scope=\"row\">Тестов</th><td class=\"n\">3</td>"),
              std::string::npos);
    // The logs are pooled: the scores 2, 3 and 5 have the median 3, which is 30,0 % of 10. The
    // first log alone would give 2,5.
    EXPECT_NE(page.find(FigureRow("Медиана", "3", Percent("30,0"))), std::string::npos);
    EXPECT_NE(page.find("<th>Журнал</th><th>Дата</th>"), std::string::npos);
    // The header names each log in full, the tables by its file name; the tests by name.
    EXPECT_NE(page.find("Журналы: <code>" + a + "</code>, <code>" + b + "</code>"),
              std::string::npos);
    const std::size_t first =
        page.find("<tr><td>room1.log</td><td>01.02.2024</td><td>09:15:00</td><td>Первый</td>");
    const std::size_t third =
        page.find("<tr><td>room2.log</td><td>01.02.2024</td><td>09:15:00</td><td>Третий</td>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    // A missing name fails here too, since npos is larger than any position. The second record of
    // room1 comes first because the table goes by name, not by the order of the log.
    EXPECT_LT(page.find("<td>Второй</td>"), first);
    EXPECT_LT(first, third);
    EXPECT_NE(page.find("<tr><td>room2.log</td><td class=\"n\">9</td>"), std::string::npos);
}

// A band that is not one of the known ones is kept, not skipped, so the exit code is 0. Without a
// best possible score the shares become a dash, while the points are still worked out.
TEST(HtmlReport, ATextTheProgramDoesNotKnowAsAClassBandIsEscapedAndHasNoBest)
{
    TempDir dir;
    const ToolRun run = RussianRun(
        {dir.Write("results.log", Record({.name = "Ира", .classBand = "<i>5</i>", .score = "3"})),
         "--html"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("<h2>Класс &lt;i&gt;5&lt;/i&gt;</h2>"), std::string::npos);
    EXPECT_NE(run.out.find(FigureRow("Наилучший возможный", "неизвестен", "—")), std::string::npos);
    EXPECT_NE(run.out.find(FigureRow("Медиана", "3", "—")), std::string::npos);
    EXPECT_EQ(run.out.find("<i>"), std::string::npos);
}

TEST(HtmlReport, MediansCountRepeatedScores)
{
    // Twice the median is always a whole number, so it can be compared exactly: 1 and 2 give 3,
    // standing for 1,5. An odd count doubles the middle score, an even one adds the middle two.
    struct Case {
        std::vector<std::int32_t> scores;
        std::int64_t twiceMedian;
    };
    // Repeats must count as often as they occur. For -3, 4, 4, 9, 9, 9 the middle two are 4 and 9,
    // so 13; over the distinct scores -3, 4, 9 it would be 8.
    for (const Case &c : std::vector<Case>{{{5}, 10},
                                           {{5, 5, 5, 1}, 10},
                                           {{1, 2}, 3},
                                           {{-3, 4, 4, 9, 9, 9}, 13},
                                           {{2, 2, 8, 8}, 10}}) {
        HtmlReport report({"x.log"});
        for (std::int32_t score : c.scores)
            report.Add(0, Scored("8-9", 4, score));
        const auto groups = report.Groups();
        // Records of one band with one number of questions form a single group, and groups[0]
        // below relies on it.
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].twiceMedian, c.twiceMedian) << ::testing::PrintToString(c.scores);
        EXPECT_EQ(groups[0].best, 7); // 1 + 2 * 3
    }
}

TEST(HtmlReport, BeyondTheTableLimitOnlyTheSummaryAndChartsAreShown)
{
    // The expected texts below spell out 20 000 and 20 001, so a changed limit should stop the
    // build here rather than fail in a puzzling way later.
    static_assert(HtmlReport::kTableLimit == 20000);
    // Needed for the whole test, because here Write is called directly and takes its language from
    // the scope in force.
    i18n::LanguageScope russian("ru");
    // The two sides of the limit: exactly 20 000 tests still get their table, one more does not.
    for (const auto &[tests, written] : std::vector<std::pair<std::size_t, std::string>>{
             {20000, "20" + kNbsp + "000"}, {20001, "20" + kNbsp + "001"}}) {
        HtmlReport report({"big.log"});
        // i % 6 gives the scores 0 to 5, the range possible for five questions in 6-7. One band
        // with one number of questions means one group, hence the single chart expected below.
        for (std::size_t i = 0; i < tests; ++i)
            report.Add(0, Scored("6-7", 5, static_cast<std::int32_t>(i % 6)));
        std::ostringstream page;
        report.Write(page);
        const bool shown = tests <= HtmlReport::kTableLimit;
        EXPECT_EQ(page.str().find("<table class=\"tests\">") != std::string::npos, shown) << tests;
        // The note stands in for the table, so exactly one of the two is on the page in either
        // case.
        EXPECT_EQ(page.str().find("id=\"table-left-out\"") != std::string::npos, !shown) << tests;
        EXPECT_EQ(Occurrences(page.str(), "<svg "), 1u);
        EXPECT_NE(page.str().find("<tr><th scope=\"row\">Тестов</th><td class=\"n\">" + written +
                                  "</td>"),
                  std::string::npos);
        // The count grouped and in the form its number takes: 20 001 тест, not тестов.
        EXPECT_NE(page.str().find("Всего " + written + kNbsp + (shown ? "тестов." : "тест.")),
                  std::string::npos)
            << tests;
    }
    HtmlReport report({"a.log", "b.log"});
    // The <= makes it 20 001 tests, one over the limit. They alternate between the two logs, and
    // the note accordingly speaks of logs in the plural, "В журналах".
    for (std::size_t i = 0; i <= HtmlReport::kTableLimit; ++i)
        report.Add(i % 2, Scored("8-9", 5, 1));
    std::ostringstream page;
    report.Write(page);
    EXPECT_NE(page.str().find("<p class=\"note\" id=\"table-left-out\">В журналах 20" + kNbsp +
                              "001" + kNbsp + "тест: больше 20" + kNbsp +
                              "000, поэтому страница показывает только сводку и гистограммы, без "
                              "таблицы тестов. Таблицу всех тестов даёт выгрузка CSV.</p>"),
              std::string::npos)
        << page.str();
}

// Two kinds of output at once, no log at all, an output file that is the log itself, and a log
// that does not exist. Each ends with code 2 and a message, and nothing on standard output, even
// in the last case, where the first log can be read.
TEST(HtmlReport, CommandLinesThatMakeNoPage)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", KnownLog());
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{log, "--html", "--csv"},
                                               {log, "--html", "--summary"},
                                               {"--html"},
                                               {log, "--html", "-o", log},
                                               {log, dir.File("missing.log"), "--html"}}) {
        const ToolRun run = ToolRun::Results(args);
        EXPECT_EQ(run.code, 2) << args.size();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
    // The log must survive being named as the output: the refusal has to come before the file is
    // opened for writing, which would empty it.
    EXPECT_EQ(dir.Read("results.log"), KnownLog());
}

TEST(HtmlReport, TextsAreEscapedAndControlCharactersReplaced)
{
    // HtmlTextUtf8 takes UTF-8 and HtmlText takes the log's Windows-1251; both return UTF-8 ready
    // for the page. A tab is kept although it is a control character.
    EXPECT_EQ(HtmlTextUtf8("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(HtmlText(*Utf8ToCp1251("Ёж\t")), "Ёж\t");
    // The literal is split after \x01 because "b" is a hex digit and would be read as part of the
    // escape. Byte 0x98 has no character in Windows-1251, so it becomes U+FFFD just as the control
    // character 0x01 does.
    EXPECT_EQ(HtmlText(std::string("a\x01"
                                   "b\x98",
                                   4)),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(DecimalText(17.75), "17,8");
    // Rounded to one decimal, -0.04 is a negative zero; the sign is dropped so that no "-0,0" is
    // shown.
    EXPECT_EQ(DecimalText(-0.04), "0,0");
}

// The page judges records as the table does: a score above the best possible is skipped, not
// counted as the highest, and listed with its reason in the page's language like every skipped
// record.
TEST(HtmlReport, ImpossibleScoresAreSkippedWithTheirReasonInThePagesLanguage)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", Record({.name = "Иванов", .score = "7"}) +
                                                         Record({.name = "Петров", .score = "40"}) +
                                                         Record({.name = "Сидоров"}, 6));
    const struct {
        const char *language;
        std::string highest, tests, above, missing;
        std::vector<std::string> foreign; // words of the other language
    } cases[] = {
        {"ru",
         FigureRow("Наибольший", "7", Percent("70,0")),
         "<tr><th scope=\"row\">Тестов</th><td class=\"n\">1</td>",
         "<td class=\"n\">9</td><td>повреждённая запись пропущена</td><td>результат 40 больше "
         "10, наилучшего возможного для 10 вопросов в классе 6-7</td>",
         "<td class=\"n\">17</td><td>повреждённая запись пропущена</td><td>строка 22 должна "
         "начинаться с «Количество вопросов: »</td>",
         {"score", "line", "should", "damaged", "record"}},
        {"",
         FigureRow("Highest", "7", Percent("70,0")),
         "<tr><th scope=\"row\">Tests</th><td class=\"n\">1</td>",
         "<td class=\"n\">9</td><td>damaged record skipped</td><td>the score 40 is above 10",
         "<td class=\"n\">17</td><td>damaged record skipped</td><td>line 22",
         {"результат", "строка", "должна", "повреждённая", "запись"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        i18n::LanguageScope scope(c.language);
        const ToolRun run = ToolRun::Results({log, "--html"});
        EXPECT_EQ(run.code, 1);
        const std::string &page = run.out;
        // Had the 40 points been counted, the highest would be 40 and the number of tests 2.
        EXPECT_NE(page.find(c.highest), std::string::npos);
        EXPECT_NE(page.find(c.tests), std::string::npos);
        EXPECT_EQ(page.find("<td>Петров</td>"), std::string::npos);
        EXPECT_NE(page.find(c.above), std::string::npos) << page;
        EXPECT_NE(page.find(c.missing), std::string::npos) << page;
        // Nothing of the other language in the list of skipped records but the log's name and
        // the log's own label quoted.
        const std::size_t from = page.find("<section class=\"skipped\">");
        ASSERT_NE(from, std::string::npos);
        std::string skipped;
        bool inTag = false;
        for (const char ch : page.substr(from)) {
            // Drops the tags and keeps the text between them: `<td>9</td>` leaves 9. Class names
            // and attributes in the markup are English in both languages and would otherwise set
            // off the search for foreign words. At '>' inTag is already false, which is why the
            // next line tests for that character itself.
            inTag = ch == '<' || (inTag && ch != '>');
            if (!inTag && ch != '>')
                skipped += ch;
        }
        // Takes out one occurrence per pass until none is left; 11 is the length of "results.log".
        for (std::size_t at; (at = skipped.find("results.log")) != std::string::npos;)
            skipped.erase(at, 11);
        for (const std::string &word : c.foreign)
            EXPECT_EQ(skipped.find(word), std::string::npos) << word;
    }
    // The scope of the last pass has ended with the loop, so this run uses the default language.
    // It checks that the error output carries the same reason as the page.
    const ToolRun english = ToolRun::Results({log, "--html"});
    EXPECT_NE(english.err.find("line 9: damaged record skipped (the score 40 is above 10"),
              std::string::npos);
}

// The page in the reader's language, <html lang> with it; the columns of a record's fields
// keep the log's own labels in either, and numbers their form.
TEST(HtmlReport, ThePageIsInTheReadersLanguage)
{
    TempDir dir;
    const std::string log = dir.Write("results.log", KnownLog());
    const struct {
        const char *language;
        std::vector<std::string> parts;
    } cases[] = {
        {"",
         {"<html lang=\"en\">", "<title>Test results</title>",
          "Log: <code>" + log + "</code>. 7" + kNbsp + "tests in all.</p>",
          "<h2>Class band 6-7</h2>", "<h3>10" + kNbsp + "questions</h3>",
          "<th></th><th>Points</th><th>Share of the best</th>",
          FigureRow("Mean", "6,7", Percent("66,7")), FigureRow("Median", "17,5", Percent("64,8")),
          "<title id=\"chart1-title\">Histogram of points: class band 6-7, 10" + kNbsp +
              "questions, 3" + kNbsp + "tests</title>",
          "points 4: 1" + kNbsp + "test; points 7: 1" + kNbsp + "test; points 9: 1" + kNbsp +
              "test.</desc>",
          ">Number of tests</text>", "<h2>All tests</h2>",
          "<th>Дата</th><th>Время</th><th>Ф.И.О.</th><th>Класс</th><th>ЮГП</th><th>Вопросов</"
          "th><th>Результат</th><th>Share of the best</th>",
          "<h2>Skipped while reading</h2>",
          "<td class=\"n\">25</td><td>damaged record skipped</td>"}},
        {"ru",
         {"<html lang=\"ru\">", "<title>Результаты тестирования</title>",
          "Журнал: <code>" + log + "</code>. Всего 7" + kNbsp + "тестов.</p>", "<h2>Класс 6-7</h2>",
          "<h3>10" + kNbsp + "вопросов</h3>", "<th></th><th>Баллы</th><th>Доля от наилучшего</th>",
          "<p>Для каждого класса и числа вопросов: наименьший, средний и наибольший результат и их "
          "доля от наилучшего возможного (все ответы верны).</p>",
          ">Число тестов</text>", "<h2>Все тесты</h2>",
          "<p>Тесты по классам, в каждом классе по Ф.И.О.</p>",
          "<th>Дата</th><th>Время</th><th>Ф.И.О.</th><th>Класс</th><th>ЮГП</th><th>Вопросов</"
          "th><th>Результат</th><th>Доля от наилучшего</th>",
          "<h2>Пропущено при чтении</h2>",
          "<p>Эти записи и строки журнала не вошли в сводку и таблицу.</p>"}},
    };
    for (const auto &c : cases) {
        i18n::LanguageScope scope(c.language);
        const ToolRun run = ToolRun::Results({log, "--html"});
        // Each part is looked for in the page as a whole, so their order is not checked here, just
        // that the wording is there.
        for (const std::string &part : c.parts)
            EXPECT_NE(run.out.find(part), std::string::npos) << c.language << ": " << part;
    }
}

// A repeated record, text before a record and stray lines, each said in the page's language.
TEST(HtmlReport, EveryKindOfSkippedTextIsNamed)
{
    TempDir dir;
    const std::string record = Record({.name = "Иванов"});
    const std::string log =
        dir.Write("results.log", *Utf8ToCp1251("мусор\r\n") + record + record + "xyz" + record);
    const struct {
        const char *language;
        std::vector<std::string> rows;
    } cases[] = {
        {"",
         {"<td class=\"n\">1</td><td>lines outside the records skipped</td>",
          "<td class=\"n\">10</td><td>repeated record counted once</td><td>all eight lines are "
          "those of the record from line 2</td>",
          "<td class=\"n\">18</td><td>text before a record dropped</td><td>&quot;xyz&quot;</td>"}},
        {"ru",
         {"<td class=\"n\">1</td><td>строки вне записей пропущены</td>",
          "<td class=\"n\">10</td><td>повтор записи учтён один раз</td><td>все восемь строк те "
          "же, что у записи со строки 2</td>",
          "<td class=\"n\">18</td><td>текст перед записью отброшен</td><td>«xyz»</td>"}},
    };
    for (const auto &c : cases) {
        i18n::LanguageScope scope(c.language);
        const ToolRun run = ToolRun::Results({log, "--html"});
        for (const std::string &row : c.rows)
            EXPECT_NE(run.out.find(row), std::string::npos) << c.language << ": " << row << "\n"
                                                            << run.out;
    }
}

// The title a teacher sets, escaped; logs named relative to the folder the tool ran in appear
// by their full path, and by it in the tables too where two share a file name.
TEST(HtmlReport, TheTitleAndTheLogsNames)
{
    TempDir dir;
    // Two folders let both logs have the name results.log, so the file name alone cannot tell them
    // apart in the table.
    std::filesystem::create_directories(dir.File("room1"));
    std::filesystem::create_directories(dir.File("room2"));
    const std::string a = dir.Write("room1/results.log", Record({.name = "Первый"}));
    const std::string b = dir.Write("room2/results.log", Record({.name = "Второй"}));
    ToolRun run = RussianRun({a, b, "--html", "--title", "7 <А> & \"Б\""});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("<title>7 &lt;А&gt; &amp; &quot;Б&quot;</title>"), std::string::npos);
    EXPECT_NE(run.out.find("<h1>7 &lt;А&gt; &amp; &quot;Б&quot;</h1>"), std::string::npos);
    // The given title replaces the default in the heading as well as in the title element, so the
    // default must be nowhere on the page.
    EXPECT_EQ(run.out.find("Результаты тестирования"), std::string::npos);
    EXPECT_NE(run.out.find("<tr><td>" + a + "</td>"), std::string::npos);

    const std::filesystem::path here = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is put back straight after the run, so
    // that the later runs and tests start from where they expect to be.
    std::filesystem::current_path(dir.File("room1"));
    // A blank title counts as none, and the default is used.
    run = RussianRun({"results.log", "--html", "--title", " "});
    std::filesystem::current_path(here);
    EXPECT_NE(run.out.find("<title>Результаты тестирования</title>"), std::string::npos);
    EXPECT_NE(run.out.find("Журнал: <code>" + a + "</code>"), std::string::npos) << run.out;

    // Without --html there is no page to carry a title, so the option is refused as a wrong
    // command line.
    run = ToolRun::Results({a, "--title", "x"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--title goes with --html"), std::string::npos);
}

// Within a class band the tests come by the class typed (one class however typed, in the order
// of the numbers), then by name as a dictionary has it (Ё with Е), the log's order among equals.
TEST(HtmlReport, TestsAreSortedByClassThenName)
{
    // Replaces the class line that Record writes. Both texts have to be converted, as the record
    // is already in Windows-1251, and the label must match Record's line exactly: if it were not
    // found, replace would throw.
    const auto typed = [](std::string record, const std::string &cls) {
        const std::string label = *Utf8ToCp1251("ЮГП   : 5А");
        return record.replace(record.find(label), label.size(), *Utf8ToCp1251("ЮГП   : " + cls));
    };
    TempDir dir;
    // The log starts with an 11th class to show that 7 comes before 11 by number, where text order
    // would put "11" first. The last name but one belongs to band 8-9 and still comes last on the
    // page, because the band outranks the class typed.
    const std::string log = dir.Write(
        "results.log",
        typed(Record({.name = "Яковлев"}), "11 б") + typed(Record({.name = "Борисов"}), "7А") +
            typed(Record({.name = "Ёлкин"}), "7 а") + typed(Record({.name = "Егоров"}), "7A") +
            typed(Record({.name = "ёжиков", .score = "3"}), "7а") +
            typed(Record({.name = "Андреев"}), "11Б") +
            Record({.name = "Жуков", .classBand = "8-9"}) +
            typed(Record({.name = "Ёлкин", .score = "2"}), "7а"));
    const ToolRun run = ToolRun::Results({log, "--html"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::size_t at = 0;
    // The two rows with the same name differ in how the class is typed, "7 а" and "7а". They count
    // as equal in class and name, so the one that comes first in the log comes first here.
    for (const char *row :
         {"<td>Борисов</td><td>6-7</td><td>7А</td>", "<td>Егоров</td>", "<td>ёжиков</td>",
          "<td>Ёлкин</td><td>6-7</td><td>7 а</td>", "<td>Ёлкин</td><td>6-7</td><td>7а</td>",
          "<td>Андреев</td>", "<td>Яковлев</td>", "<td>Жуков</td>"}) {
        const std::size_t next = run.out.find(row, at);
        ASSERT_NE(next, std::string::npos) << row;
        // Moving one past the start of the match keeps the same row from being found twice, so the
        // rows have to follow one another in this order.
        at = next + 1;
    }
}

} // namespace
} // namespace tavelin::tools
