/*
 * Checks the chart page through the window that feeds it: SetShown stores a made-up set of records
 * and emits a signal, and the page's bars and summary text must follow. No class folder is opened,
 * since the records and mark thresholds given to SetShown are all these tests need.
 */
#include "chartpage.h"
#include "shownrecords.h"
#include "teacherwindow.h"
#include "tempdir.h"

#include <QBarSet>
#include <QLocale>
#include <QSettings>
#include <QTest>

namespace tavelin::teacher {

namespace {

ResultRecord Test(const std::string &band, std::int32_t questions, std::int32_t score)
{
    ResultRecord record;
    record.Date = "15.12.2026";
    record.Time = "10:00:00";
    record.Name = "P";
    record.ClassBand = band;
    record.QuestionCount = questions;
    record.Score = score;
    return record;
}

// Five tests of 6-7 with 10 questions (best possible score 10): 100, 90, 70, 50 and 40 % of it;
// one of 8-9 with 10 questions scoring its best, 19; one of a class band that is none.
ShownRecords Shown(const tools::MarkThresholds &thresholds)
{
    ShownRecords shown;
    // The 5-6 record counts among the 7 tests shown but gets no mark and belongs to no band's
    // bars.
    shown.records = {Test("6-7", 10, 10), Test("6-7", 10, 9), Test("6-7", 10, 7),
                     Test("6-7", 10, 5),  Test("6-7", 10, 4), Test("8-9", 10, 19),
                     Test("5-6", 10, 3)};
    shown.thresholds = thresholds;
    shown.dates = "15.12.2026";
    return shown;
}

} // namespace

class ChartPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void marksAndSharesOfTheShownTests_data();
    void marksAndSharesOfTheShownTests();
    void nothingShown();
};

void ChartPageTest::initTestCase()
{
    // Numbers as the summary writes them in the C locale: "70.0".
    QLocale::setDefault(QLocale::c());
}

void ChartPageTest::marksAndSharesOfTheShownTests_data()
{
    QTest::addColumn<int>("five");
    QTest::addColumn<int>("four");
    QTest::addColumn<int>("three");
    QTest::addColumn<QList<int>>("marks"); // tests with a 2, 3, 4, 5

    // 100, 90 and the other band's 100 give three 5s, 70 a 4, 50 a 3 and 40 a 2. A share equal to
    // its threshold earns the mark, as 50 does here.
    QTest::newRow("default thresholds") << 86 << 66 << 50 << QList<int>{1, 1, 1, 3};
    // 90 % is a 4 now, 70 % a 3, 50 % a 2.
    QTest::newRow("the class's own thresholds") << 95 << 80 << 60 << QList<int>{2, 1, 1, 2};
}

void ChartPageTest::marksAndSharesOfTheShownTests()
{
    QFETCH(int, five);
    QFETCH(int, four);
    QFETCH(int, three);
    QFETCH(QList<int>, marks);

    testsupport::TempDir dir;
    // An ini file in the temporary directory keeps the test away from the user's own settings.
    QSettings settings(QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat);
    TeacherWindow window(settings);
    // Not deleted here: AddPage hands the page over to the window.
    auto *page = new ChartPage(window);
    window.AddPage(page, "Chart");
    // What the class page sets reaches the chart.
    window.SetShown(Shown({five, four, three}));

    QCOMPARE(page->markBars()->count(), 4);
    const QString summary = page->summaryText();
    for (int mark = 2; mark <= 5; ++mark) {
        const int count = marks[mark - 2];
        // The bars start at mark 2, so mark 5 is at index 3.
        QCOMPARE(page->markBars()->at(mark - 2), qreal(count));
        const QString line =
            QString("%1: %2 %3").arg(mark).arg(count).arg(count == 1 ? "test" : "tests");
        // The line breaks on both sides make the whole line match, not just a part of a longer
        // one.
        QVERIFY2(summary.contains("\n" + line + "\n"), qPrintable(line + " in\n" + summary));
    }
    // The mean of 6-7 is (100 + 90 + 70 + 50 + 40) / 5 = 70.
    for (const char *line :
         {"7 tests shown, 15.12.2026.\n",
          "\n1 test has no mark: its class band or question count is not known.\n",
          "\n6-7: 5 tests, mean 70.0 %, lowest 40.0 %, highest 100.0 %.\n",
          "\n8-9: 1 test, mean 100.0 %, lowest 100.0 %, highest 100.0 %.\n", "\n10-11: no tests."})
        QVERIFY2(summary.contains(line), qPrintable(QString(line) + " in\n" + summary));

    // The bars of each class band: lowest, mean, highest.
    const std::array<QBarSet *, 3> &shares = page->shareBars();
    // One row for each bar set, one column for each band: 6-7, 8-9, 10-11. The last band has no
    // tests, and its bars are 0.
    const qreal expected[3][3] = {{40, 100, 0}, {70, 100, 0}, {100, 100, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        QCOMPARE(shares[i]->count(), 3);
        for (int band = 0; band < 3; ++band)
            QCOMPARE(shares[i]->at(band), expected[i][band]);
    }
}

void ChartPageTest::nothingShown()
{
    testsupport::TempDir dir;
    QSettings settings(QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat);
    TeacherWindow window(settings);
    auto *page = new ChartPage(window);
    window.AddPage(page, "Chart");
    // Tests are shown first and then taken away, so the bars have to go back to 0 and not merely
    // start there.
    window.SetShown(Shown({}));
    window.SetShown({});
    QCOMPARE(page->summaryText(), QString("No tests shown: choose the dates on the class page."));
    for (int mark = 0; mark < 4; ++mark)
        QCOMPARE(page->markBars()->at(mark), qreal(0));
}

} // namespace tavelin::teacher

// The charts and the window are widgets, so the tests run under the QApplication this macro makes.
QTEST_MAIN(tavelin::teacher::ChartPageTest)
#include "chartpage_test.moc"
