/*
 * Runs the questions page against a real class folder on disk and checks what its table and status
 * line say about the per-answer log. Each test builds its own Room, writes or leaves out
 * tavelin-answers.csv, opens the folder and waits in ShowAndWait for the first reading. Three of
 * the tests then change the files and wait for the page to notice by its own polling, with no
 * further call to it. The log lines carry the fingerprint computed from the room's own bank files,
 * so they belong to the bank the page shows.
 */
#include "classfolder.h"
#include "itemstatistics.h"
#include "questionspage.h"
#include "roomfixture.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace tavelin::teacher {

namespace {

// One test of 6-7 with 4 questions in the per-answer log's format: its score, then each
// question at tier 1 with the answer chosen and whether it was right.
std::string LogLine(const std::string &fingerprint, int pupil, int score, const std::string &asked)
{
    // The pupil's number is also the minute, after a fixed 0, so it must be a single digit: pupil
    // 6 gives 10:06:00 and P6. The score is not worked out from the answers; the caller has to
    // pass one that agrees with them.
    return "1;15.12.2026;10:0" + std::to_string(pupil) + ":00;P" + std::to_string(pupil) +
           ";6-7;7A;4;" + std::to_string(score) + ";" + fingerprint + ";4;" + asked + "\r\n";
}

// Six tests on the room's bank (keys of 1.1 to 1.4: 1, 2, 3, 4) whose key of 1.2 looks wrong:
// five pupils who got the other three right all chose 5 there. Then a line that is none.
std::string HandMadeLog(const std::string &fingerprint)
{
    // The file starts with the UTF-8 byte order mark and a heading line. A hex escape takes in
    // every hex digit that follows it; the "t" after \xBF is none, so the mark ends there.
    std::string log = "\xEF\xBB\xBFtavelin-answers 1;head\r\n";
    for (int pupil = 1; pupil <= 5; ++pupil)
        log += LogLine(fingerprint, pupil, 3,
                       "1.1 t1 a1 + 10s;1.2 t1 a5 - 20s;1.3 t1 a3 + 30s;1.4 t1 a4 + 40s");
    // The sixth pupil is the reverse: right at 1.2 and 1.4, wrong at 1.1 and 1.3, hence score 2.
    // That makes 1.1 right in 5 of 6 tests and 1.2 in 1 of 6.
    log += LogLine(fingerprint, 6, 2,
                   "1.1 t1 a3 - 20s;1.2 t1 a2 + 40s;1.3 t1 a2 - 10s;1.4 t1 a4 + 0s");
    log += "1;broken\r\n";
    return log;
}

// Finds a row by the question's number rather than by a fixed position, and gives -1 when no row
// has it.
int RowOf(const QuestionsPage &page, const QString &question)
{
    const QTableWidget *table = page.table();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, QuestionsPage::QuestionColumn)->text() == question)
            return r;
    }
    return -1;
}

// The cell as it is displayed, whether the item holds a number or a text. The row and column must
// name a cell that has an item.
QString Cell(const QuestionsPage &page, int row, int column)
{
    return page.table()->item(row, column)->data(Qt::DisplayRole).toString();
}

// Waits for a reading to reach the table. The counter is taken before ShowFolder, so a reading
// that finishes within the call counts as well. The page is given the folder's address; the tests
// declare the folder before the page, so it is destroyed after it.
void ShowAndWait(QuestionsPage &page, const ClassFolder &folder)
{
    const int before = page.readingsShown();
    page.ShowFolder(&folder, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(page.readingsShown() > before, 10000);
}

} // namespace

class QuestionsPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the next one by its _data suffix and runs the test once for
    // each row.
    void rowsOfThePerAnswerLog_data();
    void rowsOfThePerAnswerLog();
    void aGrowingLogIsReadAgain();
    void withoutTheLogSaysHowToSwitchItOn();
    void aResultsLogNamedAnewIsFollowed();
};

void QuestionsPageTest::rowsOfThePerAnswerLog_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("tiers");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    // 5 of 6 is 83.33 %, shown with one decimal.
    QTest::newRow("1.1") << "1.1"
                         << "tier 1: 5 of 6 right" << 6 << "83.3"
                         << ""
                         << "Q0"
                         << "1: A1";
    // Only 1 of 6 is right, 16.7 %, and the five who missed it agree on answer 5 while the key
    // says 2; that agreement is what the flag has to report.
    QTest::newRow("1.2, its key suspected") << "1.2"
                                            << "tier 1: 1 of 6 right" << 6 << "16.7"
                                            << "probably a wrong answer key"
                                            << "Q1"
                                            << "2: A2";
    // The bank's last question: six sections of four make 24, and the texts count from Q0. No test
    // asked it, so its tier and share cells stay empty instead of showing 0 %.
    QTest::newRow("6.4, never asked") << "6.4"
                                      << "" << 0 << ""
                                      << "never asked"
                                      << "Q23"
                                      << "3: A3";
}

void QuestionsPageTest::rowsOfThePerAnswerLog()
{
    QFETCH(QString, question);
    QFETCH(QString, tiers);
    QFETCH(int, asked);
    QFETCH(QString, right);
    QFETCH(QString, flags);
    QFETCH(QString, text);
    QFETCH(QString, key);

    Room room;
    const tools::BankTexts bank(room.dir.File("bank.txt"), room.dir.File("answers.txt"));
    // Written before the folder is shown, so that the first reading already finds all six tests.
    room.dir.Write("tavelin-answers.csv", HandMadeLog(bank.fingerprint()));
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    QuestionsPage page;
    ShowAndWait(page, folder);

    // The page itself is never shown here, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the table would appear along with the page.
    QVERIFY(page.table()->isVisibleTo(&page));
    // Every question of the bank, asked or not.
    QCOMPARE(page.table()->rowCount(), 24);
    const QString status = page.status()->text();
    QVERIFY2(status.startsWith("6 tests in the per-answer log"), qPrintable(status));
    // The line left out is "1;broken"; the heading is not counted as unreadable.
    QVERIFY2(status.contains("1 line of the log cannot be read and is left out"),
             qPrintable(status));

    const int row = RowOf(page, question);
    QVERIFY(row >= 0);
    QCOMPARE(Cell(page, row, QuestionsPage::TiersColumn), tiers);
    // Compared as a number: an empty cell and a "0" both pass for the question never asked.
    QCOMPARE(Cell(page, row, QuestionsPage::AskedColumn).toInt(), asked);
    QCOMPARE(Cell(page, row, QuestionsPage::RightColumn), right);
    QCOMPARE(Cell(page, row, QuestionsPage::FlagsColumn), flags);
    QCOMPARE(Cell(page, row, QuestionsPage::TextColumn), text);
    QCOMPARE(Cell(page, row, QuestionsPage::KeyColumn), key);
    // One bank version: its fingerprint says nothing.
    QVERIFY(page.table()->isColumnHidden(QuestionsPage::BankColumn));
}

void QuestionsPageTest::aGrowingLogIsReadAgain()
{
    Room room;
    const tools::BankTexts bank(room.dir.File("bank.txt"), room.dir.File("answers.txt"));
    room.dir.Write("tavelin-answers.csv", HandMadeLog(bank.fingerprint()));
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    QuestionsPage page;
    ShowAndWait(page, folder);
    // The count before the log grows, so that the 7 awaited below can only come from the appended
    // line.
    QCOMPARE(Cell(page, RowOf(page, "1.1"), QuestionsPage::AskedColumn).toInt(), 6);
    // In the bank's order.
    QStringList questions;
    for (int r = 0; r < page.table()->rowCount(); ++r)
        questions.push_back(Cell(page, r, QuestionsPage::QuestionColumn));
    // Four questions a section, so the fifth row already belongs to section 2.
    QCOMPARE(questions.mid(0, 6), QStringList({"1.1", "1.2", "1.3", "1.4", "2.1", "2.2"}));
    QCOMPARE(questions.last(), QString("6.4"));

    // The program appends a test's line.
    std::ofstream(room.dir.File("tavelin-answers.csv"), std::ios::binary | std::ios::app)
        << LogLine(bank.fingerprint(), 7, 4,
                   "1.1 t1 a1 + 10s;2.1 t1 a5 + 5s;1.3 t1 a3 + 30s;1.4 t1 a4 + 40s");
    // The stream above is a temporary, closed at the end of its statement, so the line is on disk
    // before the wait begins. The row is looked up anew at each try, as a new reading may fill the
    // table again. The limit allows three polls and five seconds for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(page, RowOf(page, "1.1"), QuestionsPage::AskedColumn).toInt(), 7,
                              3 * QuestionsPage::kPollMilliseconds + 5000);
    QVERIFY2(page.status()->text().startsWith("7 tests"), qPrintable(page.status()->text()));
}

void QuestionsPageTest::withoutTheLogSaysHowToSwitchItOn()
{
    Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    QuestionsPage page;
    ShowAndWait(page, folder);
    // A Room has no tavelin-answers.csv, so there is nothing to list and the status line has to
    // explain why.
    QVERIFY(!page.table()->isVisibleTo(&page));
    const QString status = page.status()->text();
    QVERIFY2(status.contains("The per-answer log is off"), qPrintable(status));
    QVERIFY2(status.contains("put an empty file named tavelin-answers.csv in the folder of the "
                             "results log, " +
                             QString::fromStdString(room.dir.path()) + ","),
             qPrintable(status));

    // Switched on as the text says: the page sees it without asking.
    room.dir.Write("tavelin-answers.csv", "");
    // An empty file is enough: the table appears although the log has no heading and no tests yet,
    // and the status counts 0.
    QTRY_VERIFY_WITH_TIMEOUT(page.table()->isVisibleTo(&page),
                             3 * QuestionsPage::kPollMilliseconds + 5000);
    QVERIFY2(page.status()->text().startsWith("0 tests in the per-answer log"),
             qPrintable(page.status()->text()));
}

void QuestionsPageTest::aResultsLogNamedAnewIsFollowed()
{
    // The teacher points tavelin.ini at the log of another folder, where the per-answer log is
    // on, while the window is open.
    Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    QuestionsPage page;
    ShowAndWait(page, folder);
    // The log is off in the first folder, so a table that appears later can only come from the new
    // one.
    QVERIFY(!page.table()->isVisibleTo(&page));
    std::filesystem::create_directory(room.dir.File("7b"));
    room.dir.Write("7b/log.txt", "");
    const tools::BankTexts bank(room.dir.File("bank.txt"), room.dir.File("answers.txt"));
    room.dir.Write("7b/tavelin-answers.csv", HandMadeLog(bank.fingerprint()));
    // Changed last, when the new folder and both its logs are in place: a poll that sees the new
    // name finds everything there. The answer list and the count stay as they were, so only the
    // log moves.
    room.WriteIni("answers.txt", "4", "7b/log.txt");
    QTRY_VERIFY_WITH_TIMEOUT(page.table()->isVisibleTo(&page),
                             3 * QuestionsPage::kPollMilliseconds + 5000);
    // The status names the folder the log was read from, which shows that the page follows the new
    // place without another ShowFolder.
    QVERIFY2(page.status()->text().startsWith("6 tests in the per-answer log " +
                                              QString::fromStdString(room.dir.File("7b"))),
             qPrintable(page.status()->text()));
}

} // namespace tavelin::teacher

// The page is a widget, so the tests need the application object this macro creates.
QTEST_MAIN(tavelin::teacher::QuestionsPageTest)
#include "questionspage_test.moc"
