/*
 * Runs the folder check page against real temporary folders and compares its summary and its rows
 * of findings with the expected texts. A test opens a folder, hands it to the page through
 * ShowAndWait and reads the widgets back with RowsOf, while Dump supplies the whole page as the
 * failure text. Some tests then change files on disk and wait for the summary to follow, without
 * asking the page for a new check. The page gets the folder by address, so the tests declare the
 * folder first and it outlives the page.
 */
#include "checkpage.h"
#include "classfolder.h"
#include "roomfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace tavelin::teacher {

namespace {

// RowsOf fills this by position from tree columns 0, 1 and 2, so the order of the members has to
// match the columns.
struct Row {
    QString state;
    QString line;
    QString text;
};

std::vector<Row> RowsOf(const CheckPage &page)
{
    std::vector<Row> rows;
    const QTreeWidget *tree = page.findings();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

QString Dump(const CheckPage &page)
{
    QString dump = page.summary()->text() + "\n";
    for (const Row &row : RowsOf(page))
        dump += row.state + " | " + row.line + " | " + row.text + "\n";
    return dump;
}

// The page showing `folder`, once its first check is shown.
void ShowAndWait(CheckPage &page, const ClassFolder &folder)
{
    // Counted before ShowFolder, so a check that finishes inside that call still counts as new.
    // Counted afterwards, the wait could run out with the check already shown.
    const int before = page.checksShown();
    page.ShowFolder(&folder, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(page.checksShown() > before, 10000);
}

} // namespace

class CheckPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with findingsOfAFolder by its _data ending and runs that test once
    // for each row added here.
    void findingsOfAFolder_data();
    void findingsOfAFolder();
    void aFolderWithoutTavelinIniSaysWhatToDo();
    void aBurstOfChangesIsCheckedOnceAndNothingElseIs();
    void aFileNoNotificationReachesIsFoundByThePoll();
};

void CheckPageTest::findingsOfAFolder_data()
{
    QTest::addColumn<QString>("answers");
    // The count is text so that a row can put "x" on that line of the settings.
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("problemLine"); // empty: no problem
    QTest::addColumn<QString>("problem");

    QTest::newRow("fine") << "answers.txt"
                          << "4"
                          << "Ready for the lesson"
                          << ""
                          << "";
    QTest::newRow("answer list missing") << "missing.txt"
                                         << "4"
                                         << "2 problems to put right before the lesson"
                                         << "2"
                                         << "answer list \"missing.txt\" is not there";
    QTest::newRow("question count 0") << "answers.txt"
                                      << "0"
                                      << "1 problem to put right before the lesson"
                                      << "4"
                                      << "a test needs 1 question or more";
    // A count that is no number brings a harsher summary than a count of 0, which is a problem to
    // put right.
    QTest::newRow("question count not a number") << "answers.txt"
                                                 << "x"
                                                 << "1 problem: no test would run"
                                                 << "4"
                                                 << "not a whole number";
}

void CheckPageTest::findingsOfAFolder()
{
    QFETCH(QString, answers);
    QFETCH(QString, count);
    QFETCH(QString, summary);
    QFETCH(QString, problemLine);
    QFETCH(QString, problem);

    Room room;
    room.WriteIni(answers.toStdString(), count.toStdString());
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    CheckPage page;
    ShowAndWait(page, folder);

    QVERIFY2(page.summary()->text().startsWith(summary), qPrintable(Dump(page)));
    const std::vector<Row> rows = RowsOf(page);
    QVERIFY(!rows.empty());
    if (problemLine.isEmpty()) {
        // Every line of tavelin.ini has its finding, and none is a problem.
        for (const Row &row : rows)
            QVERIFY2(row.state == "Fine", qPrintable(Dump(page)));
        // toInt gives 0 for a text that is no number, so a finding without a line number cannot
        // stand in for one of the six lines.
        for (int line = 1; line <= 6; ++line) {
            QVERIFY2(std::any_of(rows.begin(), rows.end(),
                                 [&](const Row &row) { return row.line.toInt() == line; }),
                     qPrintable(Dump(page)));
        }
        return;
    }
    // Line and text must match within one row; the right text on another line does not count. The
    // state is compared afterwards, so a wrong state fails with both values shown.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row &row) {
        return row.line == problemLine && row.text.contains(problem);
    });
    QVERIFY2(found != rows.end(), qPrintable(Dump(page)));
    QCOMPARE(found->state, QString("Problem"));
}

void CheckPageTest::aFolderWithoutTavelinIniSaysWhatToDo()
{
    testsupport::TempDir dir;
    const ClassFolder folder = OpenClassFolder(dir.path());
    CheckPage page;
    ShowAndWait(page, folder);
    QCOMPARE(page.summary()->text(), QString("No test can start from this folder."));
    const std::vector<Row> rows = RowsOf(page);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].state, QString("Problem"));
    QVERIFY2(rows[0].text.contains(QString::fromStdString(dir.File("tavelin.ini"))),
             qPrintable(rows[0].text));
    QVERIFY2(rows[0].text.contains("put a tavelin.ini in this one"), qPrintable(rows[0].text));

    // The folder is watched: the set-up copied into it is checked without asking.
    Room room;
    for (const char *name : {"bank.txt", "answers.txt", "log.txt", "anim.gif", "fon.bmp"})
        std::filesystem::copy_file(room.dir.File(name), dir.File(name));
    // The settings go in last, so a check that runs between the copies still finds no tavelin.ini
    // instead of half a set-up.
    std::filesystem::copy_file(room.dir.File("tavelin.ini"), dir.File("tavelin.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().startsWith("Ready for the lesson"), 10000);
}

void CheckPageTest::aBurstOfChangesIsCheckedOnceAndNothingElseIs()
{
    Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    CheckPage page;
    ShowAndWait(page, folder);
    QVERIFY2(page.summary()->text().startsWith("Ready for the lesson"), qPrintable(Dump(page)));

    // Kept in memory, as the file is removed next and has to come back with the same contents.
    const std::string answers = room.dir.Read("answers.txt");
    std::filesystem::remove(room.dir.File("answers.txt"));
    // The plural matters: a missing answer list counts as two problems, so a text about "1
    // problem" would not end this wait.
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().contains("problems to put right"), 10000);
    // Whatever is still pending settles.
    QTest::qWait(CheckPage::kPollMilliseconds + 2 * CheckPage::kSettleMilliseconds);
    // Read after the wait, so a late check of the removal is included here and not counted against
    // the burst, which may add exactly one.
    const int before = page.checksShown();

    // A teacher copying the bank anew: several files written at once.
    room.dir.Write("answers.txt", answers);
    room.dir.Write("bank.txt", room.dir.Read("bank.txt"));
    room.dir.Write("fon.bmp", room.dir.Read("fon.bmp"));
    room.WriteIni();
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().startsWith("Ready for the lesson"), 10000);
    // Two polls more: the check itself changes nothing that would start another.
    QTest::qWait(2 * CheckPage::kPollMilliseconds + CheckPage::kSettleMilliseconds);
    QCOMPARE(page.checksShown(), before + 1);
}

void CheckPageTest::aFileNoNotificationReachesIsFoundByThePoll()
{
    // A results log in a folder nobody watches, created after the check: as on a network share,
    // only the poll of the files' status sees it come.
    Room room;
    testsupport::TempDir elsewhere;
    // The log named here does not exist yet, which accounts for the one problem in the first
    // check.
    room.WriteIni("answers.txt", "4", elsewhere.File("log.txt"));
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    CheckPage page;
    ShowAndWait(page, folder);
    QVERIFY2(page.summary()->text().startsWith("1 problem"), qPrintable(Dump(page)));
    elsewhere.Write("log.txt", "");
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().startsWith("Ready for the lesson"),
                             3 * CheckPage::kPollMilliseconds + 5000);
}

} // namespace tavelin::teacher

QTEST_MAIN(tavelin::teacher::CheckPageTest)
#include "checkpage_test.moc"
