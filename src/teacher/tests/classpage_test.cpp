/*
 * Follows a class's test results from the log on disk to the table, marks and notes that the
 * teacher sees, and also tries the marks dialog and the record store on their own. Most tests
 * build records with Test, let a Classroom write them and open a window on the folder, then read
 * the model, the labels and what the window hands on through shown(). Today's date is supplied by
 * the tests, so the date filter does not depend on the machine's clock. Changes to an open folder
 * are made by writing its files, and the tests wait with a time limit until the page has caught
 * up.
 */
#include "classlog.h"
#include "classpage.h"
#include "classtestsmodel.h"
#include "cp1251.h"
#include "fakemessageboxes.h"
#include "marks.h"
#include "marksdialog.h"
#include "recordstore.h"
#include "resultrecord.h"
#include "teacherwindow.h"
#include "tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using tavelin::ResultRecord;
using tavelin::teacher::ClassPage;
using tavelin::teacher::ClassTestsModel;
using tavelin::teacher::MarksDialog;
using tavelin::teacher::TeacherWindow;
using tavelin::testsupport::FakeMessageBoxes;
using tavelin::testsupport::TempDir;
using tavelin::tools::MarkThresholds;

namespace {

// The page opens on today's tests, so a record needs this date to be listed without touching the
// date range.
const QDate kToday(2026, 12, 15);

// A record as the pupils' program writes it; texts given in UTF-8.
ResultRecord Test(const char *date, const char *time, const char *name, const char *band,
                  const char *typedClass, int questions, int score)
{
    // Date, name and typed class may be Cyrillic and are converted to CP1251; time and band are
    // copied as they are. The conversion results are dereferenced unchecked, so the texts passed
    // in must consist of characters that CP1251 has.
    ResultRecord record;
    record.Date = *tavelin::Utf8ToCp1251(date);
    record.Time = time;
    record.Name = *tavelin::Utf8ToCp1251(name);
    record.ClassBand = band;
    record.ThirdField = *tavelin::Utf8ToCp1251(typedClass);
    record.QuestionCount = questions;
    record.Score = score;
    return record;
}

// Nothing is put between the records, so the same text serves for a whole new log and for a piece
// added to the end of one.
std::string LogText(const std::vector<ResultRecord> &records)
{
    std::string text;
    for (const ResultRecord &record : records)
        text += tavelin::ResultRecordLines(record);
    return text;
}

// A class folder whose tavelin.ini names results.txt, the teacher's window on it and its class
// page, told that today is `today`.
struct Classroom {
    // Members are destroyed in reverse order: being first, the folder goes last, after the window
    // that has its files open and the settings stored in it.
    TempDir dir;
    QSettings settings{QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat};
    // The page reads this through a lambda at each call, so a test can set it and move the day on
    // while the page is open.
    QDate today = kToday;
    FakeMessageBoxes boxes;
    std::unique_ptr<TeacherWindow> window;
    // Null until Open has run. It is handed to the window there and is not deleted by this struct.
    ClassPage *page = nullptr;

    Classroom()
    {
        // The class folder is a subfolder, so the window's settings file lies beside it and not
        // among the class's own files.
        std::filesystem::create_directory(Folder());
        // The third line names the log that LogPath returns. The question, answer and picture
        // files are not created; the page lists its tests without them.
        dir.Write("8A/tavelin.ini", "questions.txt\r\nanswers.txt\r\nresults.txt\r\n10\r\n"
                                    "animation.gif\r\npicture.bmp\r\n");
    }
    std::string Folder() const { return dir.File("8A"); }
    std::string LogPath() const { return dir.File("8A/results.txt"); }
    void WriteLog(const std::vector<ResultRecord> &records) const
    {
        dir.Write("8A/results.txt", LogText(records));
    }
    void Append(const std::vector<ResultRecord> &records) const
    {
        // Opened for appending, so the log stays the same file and merely grows, unlike the rename
        // in aReplacedLogIsReadAnew. Binary mode keeps the line ends as they were built, and the
        // stream closes on return, so the records are written out by then.
        std::ofstream out(LogPath(), std::ios::binary | std::ios::app);
        out << LogText(records);
    }
    // Opens the folder and waits until its log is read.
    void Open()
    {
        window = std::make_unique<TeacherWindow>(settings);
        page = new ClassPage(
            *window, [this] { return today; }, &boxes);
        window->AddPage(page, QStringLiteral("Class"));
        window->OpenFolder(QString::fromStdString(Folder()));
    }
    // The log is written before the window opens, so it is there at the first reading. The wait
    // takes place here, not in the overload above: the result is false if the log is not caught up
    // within 2 seconds, which is why callers wrap the call in QVERIFY.
    bool Open(const std::vector<ResultRecord> &records)
    {
        WriteLog(records);
        Open();
        return QTest::qWaitFor([this] { return window->log()->caughtUp(); }, 2000);
    }
    ClassTestsModel &model() const { return *page->model(); }
    QString Cell(int row, int column) const { return model().index(row, column).data().toString(); }
    // Cells are listed from the top row down, so comparing the list checks the order and the
    // number of rows in one go.
    QStringList Column(int column) const
    {
        QStringList cells;
        for (int row = 0; row < model().rowCount(); ++row)
            cells << Cell(row, column);
        return cells;
    }
};

} // namespace

class ClassPageTest : public QObject {
    Q_OBJECT
private slots:
    void columnsAndCellsOfATest();
    void scoresAndMarks_data();
    void scoresAndMarks();
    void newestFirstWithRepeatTakers();
    void todayARangeOrAllDates();
    void aRecordAppendedWhileOpenAppears();
    void aReplacedLogIsReadAnew();
    void marksDialogRefusesBadThresholdsAndWritesTheFile();
    void marksDialogKeepsWhatWasTypedWhenTheFileCannotBeWritten();
    void marksFileChangedElsewhereIsReadAgain();
    void aFolderThatCannotBeShownSaysWhatToDo_data();
    void aFolderThatCannotBeShownSaysWhatToDo();
    void tableTakesTheFocusAndEveryControlHasAName();
    void storeKeepsEveryRecordAcrossItsBlocks();
};

void ClassPageTest::columnsAndCellsOfATest()
{
    Classroom room;
    QVERIFY(room.Open({Test("15.12.2026", "10:05:00", "Сидорова Анна", "8-9", "8Б", 10, 17)}));
    // The fifth heading is Cyrillic among English ones and stands over the class as the pupil
    // typed it.
    const QStringList headers = {"Date",  "Time", "Name",  "Class band", "ЮГП",   "Questions",
                                 "Score", "Best", "Share", "Mark",       "Repeat"};
    QCOMPARE(room.model().columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(room.model().headerData(column, Qt::Horizontal).toString(), headers[column]);
    QCOMPARE(room.model().rowCount(), 1);
    // 8-9, 10 questions: best 1 + 2 * 9 = 19; 17 of 19 is 89.5 %.
    const QStringList cells = {"15.12.2026", "10:05:00", "Сидорова Анна", "8-9", "8Б", "10",
                               "17",         "19",       "89 %",          "5",   ""};
    // The share is cut to a whole percent, so 89.5 shows as 89 %, which is above 86 and earns a 5.
    // The last cell stays empty because the pupil has one test.
    for (int column = 0; column < cells.size(); ++column)
        QCOMPARE(room.Cell(0, column), cells[column]);
    // No pupil count follows here, unlike in newestFirstWithRepeatTakers, where 5 tests come from
    // 3 pupils.
    QCOMPARE(room.page->finishedLabel()->text(), QStringLiteral("Finished: 1"));
    QCOMPARE(room.page->table()->accessibleName(), QStringLiteral("Tests of the class"));
}

void ClassPageTest::scoresAndMarks_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("marksFile"); // empty: none, the defaults 86, 66, 50
    // Best, share and mark are texts because a test without a best possible score shows empty
    // cells instead of numbers.
    QTest::addColumn<QString>("best");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("mark");

    // 6-7, 10 questions: best 10.
    QTest::newRow("6-7 all right") << "6-7" << 10 << 10 << ""
                                   << "10"
                                   << "100 %"
                                   << "5";
    // A point here is worth 10 %, so no score can hit 86 or 66 exactly. The rows sit on either
    // side instead: 90 and 80 around 86, 70 and 60 around 66.
    QTest::newRow("6-7 90 %") << "6-7" << 10 << 9 << ""
                              << "10"
                              << "90 %"
                              << "5";
    QTest::newRow("6-7 below 5") << "6-7" << 10 << 8 << ""
                                 << "10"
                                 << "80 %"
                                 << "4";
    QTest::newRow("6-7 70 %") << "6-7" << 10 << 7 << ""
                              << "10"
                              << "70 %"
                              << "4";
    QTest::newRow("6-7 below 4") << "6-7" << 10 << 6 << ""
                                 << "10"
                                 << "60 %"
                                 << "3";
    // 50 % is exactly the threshold and still earns a 3, so a threshold belongs to the better
    // mark.
    QTest::newRow("6-7 at 3") << "6-7" << 10 << 5 << ""
                              << "10"
                              << "50 %"
                              << "3";
    QTest::newRow("6-7 below 3") << "6-7" << 10 << 4 << ""
                                 << "10"
                                 << "40 %"
                                 << "2";
    QTest::newRow("6-7 nothing") << "6-7" << 10 << 0 << ""
                                 << "10"
                                 << "0 %"
                                 << "2";
    // 8-9, 50 questions: best 1 + 2 * 49 = 99.
    QTest::newRow("8-9 at 5: 86 of 99 is 86.9 %") << "8-9" << 50 << 86 << ""
                                                  << "99"
                                                  << "86 %"
                                                  << "5";
    // This row fails if the share is rounded: 85.9 would become 86 and earn a 5, while cut to 85
    // it stays a 4.
    QTest::newRow("8-9 85 of 99 is 85.9 %, cut") << "8-9" << 50 << 85 << ""
                                                 << "99"
                                                 << "85 %"
                                                 << "4";
    QTest::newRow("8-9 66 of 99 is 66.7 %") << "8-9" << 50 << 66 << ""
                                            << "99"
                                            << "66 %"
                                            << "4";
    // Cutting decides here as well: 65.7 becomes 65 and a 3, where rounding to 66 would give a 4.
    QTest::newRow("8-9 65 of 99 is 65.7 %") << "8-9" << 50 << 65 << ""
                                            << "99"
                                            << "65 %"
                                            << "3";
    QTest::newRow("8-9 50 of 99 is 50.5 %") << "8-9" << 50 << 50 << ""
                                            << "99"
                                            << "50 %"
                                            << "3";
    QTest::newRow("8-9 49 of 99 is 49.5 %") << "8-9" << 50 << 49 << ""
                                            << "99"
                                            << "49 %"
                                            << "2";
    // 10-11, 10 questions: best 1 + 2 + 3 * 8 = 27; 86 % of 27 is 23.22.
    QTest::newRow("10-11 24 of 27") << "10-11" << 10 << 24 << ""
                                    << "27"
                                    << "88 %"
                                    << "5";
    // 23 points fall short of the 23.22 worked out above, so 24 is the lowest score that earns a
    // 5.
    QTest::newRow("10-11 23 of 27") << "10-11" << 10 << 23 << ""
                                    << "27"
                                    << "85 %"
                                    << "4";
    // 18 of 27 is 66.7 %, cut to 66, which just reaches a 4. One point less is 62.96 %, shown as
    // 62 %, and a 3.
    QTest::newRow("10-11 18 of 27") << "10-11" << 10 << 18 << ""
                                    << "27"
                                    << "66 %"
                                    << "4";
    QTest::newRow("10-11 17 of 27") << "10-11" << 10 << 17 << ""
                                    << "27"
                                    << "62 %"
                                    << "3";
    QTest::newRow("10-11 14 of 27") << "10-11" << 10 << 14 << ""
                                    << "27"
                                    << "51 %"
                                    << "3";
    // Half of 27 is 13.5, so 13 misses the threshold of 50 that 14 reaches.
    QTest::newRow("10-11 13 of 27") << "10-11" << 10 << 13 << ""
                                    << "27"
                                    << "48 %"
                                    << "2";
    // 10-11 with a single question climbs no tier: best 1.
    QTest::newRow("10-11 one question") << "10-11" << 1 << 1 << ""
                                        << "1"
                                        << "100 %"
                                        << "5";
    // The folder's own thresholds: 5 from 90, 4 from 70, 3 from 40.
    const QString strict = "5=90\n4=70\n3=40\n";
    QTest::newRow("own 5 at 90") << "6-7" << 10 << 9 << strict << "10"
                                 << "90 %"
                                 << "5";
    QTest::newRow("own 4 below 90") << "6-7" << 10 << 8 << strict << "10"
                                    << "80 %"
                                    << "4";
    QTest::newRow("own 3 below 70") << "6-7" << 10 << 6 << strict << "10"
                                    << "60 %"
                                    << "3";
    // Among the rows with their own thresholds, this one tells them from the defaults: 40 % earns
    // a 3 here, while the same score earned a 2 above. In the other four both sets lead to the
    // same mark.
    QTest::newRow("own 3 at 40") << "6-7" << 10 << 4 << strict << "10"
                                 << "40 %"
                                 << "3";
    QTest::newRow("own 2 below 40") << "6-7" << 10 << 3 << strict << "10"
                                    << "30 %"
                                    << "2";
    // No best possible score: a class band that is none, or no questions.
    QTest::newRow("unknown band") << "5-6" << 10 << 7 << ""
                                  << ""
                                  << ""
                                  << "";
    // A score of 0 out of no questions leaves the cells empty. It must not be taken for the 0 %
    // and mark 2 of a pupil who got nothing right.
    QTest::newRow("no questions") << "8-9" << 0 << 0 << ""
                                  << ""
                                  << ""
                                  << "";
}

void ClassPageTest::scoresAndMarks()
{
    QFETCH(QString, band);
    QFETCH(int, questions);
    QFETCH(int, score);
    QFETCH(QString, marksFile);
    QFETCH(QString, best);
    QFETCH(QString, share);
    QFETCH(QString, mark);

    Classroom room;
    // Written before the folder is opened, so the thresholds are in place at the first reading.
    // Without a text no file is made at all, which is the case that brings the defaults.
    if (!marksFile.isEmpty())
        room.dir.Write(std::string("8A/") + tavelin::tools::kMarksFileName,
                       marksFile.toStdString());
    const std::string bandText = band.toStdString();
    QVERIFY(room.Open(
        {Test("15.12.2026", "09:00:00", "Петров Иван", bandText.c_str(), "7А", questions, score)}));
    QCOMPARE(room.model().rowCount(), 1);
    QCOMPARE(room.Cell(0, ClassTestsModel::BestColumn), best);
    QCOMPARE(room.Cell(0, ClassTestsModel::ShareColumn), share);
    QCOMPARE(room.Cell(0, ClassTestsModel::MarkColumn), mark);
    // What the window hands on carries the same thresholds.
    QCOMPARE(room.window->shown().thresholds, room.model().thresholds());
}

void ClassPageTest::newestFirstWithRepeatTakers()
{
    Classroom room;
    // One pupil three times, typed otherwise each time (blanks, case, a Latin "A" in the
    // class); the same name in another class band is another pupil.
    QVERIFY(room.Open({
        Test("15.12.2026", "09:00:00", "Иванов Пётр", "8-9", "7А", 10, 5),
        Test("15.12.2026", "09:10:00", "Смирнова Ольга", "8-9", "7А", 10, 6),
        Test("15.12.2026", "09:20:00", "иванов  пётр", "8-9", "7 а", 10, 7),
        Test("15.12.2026", "09:30:00", "Иванов Пётр", "6-7", "7А", 10, 8),
        Test("15.12.2026", "09:40:00", "ИВАНОВ ПЁТР", "8-9", "7A", 10, 9),
    }));
    QCOMPARE(room.Column(ClassTestsModel::TimeColumn),
             QStringList({"09:40:00", "09:30:00", "09:20:00", "09:10:00", "09:00:00"}));
    // A pupil's tests are numbered from the oldest, so with the newest on top the numbers run
    // downwards. The row at 09:30 is blank although the name is the same, since its class band
    // differs.
    QCOMPARE(room.Column(ClassTestsModel::RepeatColumn),
             QStringList({"3rd of 3", "", "2nd of 3", "", "1st of 3"}));
    // The class as first typed, for every spelling of it.
    QCOMPARE(room.Column(ClassTestsModel::ClassColumn),
             QStringList({"7А", "7А", "7А", "7А", "7А"}));
    // This role is what a screen reader gets: the repeat in full words, where the cell has the
    // short "3rd of 3".
    QCOMPARE(room.model()
                 .index(0, ClassTestsModel::RepeatColumn)
                 .data(Qt::AccessibleTextRole)
                 .toString(),
             QStringLiteral("test 3 of 3 by this pupil"));
    // The three pupils are the one with three tests, the other name, and the repeated name in band
    // 6-7.
    QCOMPARE(room.page->finishedLabel()->text(), QStringLiteral("Finished: 5 (pupils: 3)"));

    // What the window hands on: the same tests, newest first.
    const tavelin::teacher::ShownList &shown = room.window->shown().records;
    QCOMPARE(shown.size(), std::size_t{5});
    QCOMPARE(shown.front().Time, std::string("09:40:00"));
    QCOMPARE(shown.back().Time, std::string("09:00:00"));
}

void ClassPageTest::todayARangeOrAllDates()
{
    Classroom room;
    QVERIFY(room.Open({
        Test("08.12.2026", "09:00:00", "Неделю назад", "8-9", "7А", 10, 5),
        Test("14.12.2026", "09:00:00", "Вчера", "8-9", "7А", 10, 5),
        Test("15.12.2026", "09:00:00", "Сегодня", "8-9", "7А", 10, 5),
        Test("2026-12-15", "10:00:00", "Сегодня ISO", "8-9", "7А", 10, 5),
        Test("позавчера", "09:00:00", "Без даты", "8-9", "7А", 10, 5),
    }));
    ClassPage &page = *room.page;
    // No date has been chosen yet, so this is the view the page opens with. Both spellings of the
    // day, 15.12.2026 and 2026-12-15, are recognised as today.
    QCOMPARE(room.Column(ClassTestsModel::NameColumn), QStringList({"Сегодня ISO", "Сегодня"}));
    QCOMPARE(room.window->shown().dates, QStringLiteral("15.12.2026"));
    QCOMPARE(room.window->shown().records.size(), std::size_t{2});
    // The undated record is counted in a note.
    const QList<QListWidgetItem *> undated =
        page.notesList()->findItems("1 test has a date that cannot be read", Qt::MatchStartsWith);
    QCOMPARE(undated.size(), 1);

    // "To" stays on today, so the range runs from the 14th to the 15th with both ends included.
    // The test of the 8th stays out.
    page.fromEdit()->setDate(kToday.addDays(-1));
    QCOMPARE(room.Column(ClassTestsModel::NameColumn),
             QStringList({"Сегодня ISO", "Сегодня", "Вчера"}));
    QCOMPARE(room.window->shown().dates, QStringLiteral("14.12.2026 - 15.12.2026"));
    QCOMPARE(page.finishedLabel()->text(), QStringLiteral("Finished: 3"));

    // A "From" past "To" takes "To" with it.
    page.fromEdit()->setDate(kToday.addDays(2));
    // "From" is now the 17th while "To" was still the 15th; without the move the range would end
    // before it begins.
    QCOMPARE(page.toEdit()->date(), kToday.addDays(2));
    QCOMPARE(room.model().rowCount(), 0);
    QCOMPARE(page.finishedLabel()->text(), QStringLiteral("Finished: 0"));

    page.allDatesBox()->setChecked(true);
    // The date boxes are disabled while all dates are shown, as the range has no say then.
    QVERIFY(!page.fromEdit()->isEnabled());
    QCOMPARE(room.Column(ClassTestsModel::NameColumn),
             QStringList({"Без даты", "Сегодня ISO", "Сегодня", "Вчера", "Неделю назад"}));
    // Listing all dates also brings in the test whose date cannot be read, which no range could
    // place.
    QCOMPARE(room.window->shown().dates, QStringLiteral("All dates"));
    QCOMPARE(room.window->shown().records.size(), std::size_t{5});

    // This has to undo both the tick in the all-dates box and the range left at the 17th before
    // today's two tests are back.
    page.ShowToday();
    QCOMPARE(room.model().rowCount(), 2);

    // Past midnight today's view moves on to the new day.
    room.today = kToday.addDays(1);
    // Despite its name, this call also notices the new day, so the test can make it directly
    // instead of waiting for midnight. The records of the 15th then belong to yesterday, and the
    // table empties.
    page.CheckMarksFile();
    QCOMPARE(page.fromEdit()->date(), kToday.addDays(1));
    QCOMPARE(room.model().rowCount(), 0);
}

void ClassPageTest::aRecordAppendedWhileOpenAppears()
{
    Classroom room;
    QVERIFY(room.Open({
        Test("15.12.2026", "09:00:00", "Первый", "8-9", "7А", 10, 5),
        Test("15.12.2026", "09:10:00", "Второй", "8-9", "7А", 10, 6),
    }));
    QTableView *table = room.page->table();
    // Row 1 is the older test, of 09:00, since the newest is on top. Two new rows above it should
    // push it down to row 3 with the selection still on it.
    table->selectRow(1);
    // The spies are set up after the log has been read, so they count just the signals that the
    // appended records cause.
    QSignalSpy resets(&room.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&room.model(), &QAbstractItemModel::rowsInserted);

    // Three records are added but one is of yesterday, so the table grows from 2 rows to 4.
    room.Append({Test("15.12.2026", "09:20:00", "Третий", "8-9", "7А", 10, 7),
                 Test("14.12.2026", "09:30:00", "Вчерашний", "8-9", "7А", 10, 7),
                 Test("15.12.2026", "09:40:00", "Первый", "8-9", "7А", 10, 9)});
    QTRY_COMPARE_WITH_TIMEOUT(room.model().rowCount(), 4, 2000);
    QCOMPARE(room.Column(ClassTestsModel::NameColumn),
             QStringList({"Первый", "Третий", "Второй", "Первый"}));
    // The row of 09:00 was blank before and now reads "1st of 2": a new test can change the repeat
    // text of rows already shown.
    QCOMPARE(room.Column(ClassTestsModel::RepeatColumn),
             QStringList({"2nd of 2", "", "", "1st of 2"}));
    // A reset would make the view drop its selection. Both new rows are expected in a single
    // insertion.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    // The selection stayed with its test.
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 3);
    QCOMPARE(room.window->shown().records.size(), std::size_t{4});
    QCOMPARE(room.page->finishedLabel()->text(), QStringLiteral("Finished: 4 (pupils: 3)"));
}

void ClassPageTest::aReplacedLogIsReadAnew()
{
    Classroom room;
    QVERIFY(room.Open({
        Test("15.12.2026", "09:00:00", "Первый", "8-9", "7А", 10, 5),
        Test("15.12.2026", "09:10:00", "Второй", "8-9", "7А", 10, 6),
    }));
    QCOMPARE(room.page->notesList()->count(), 0);
    QVERIFY(room.page->notesList()->isHidden());

    // Another file takes the log's name, as a teacher's editor saves it.
    room.dir.Write("8A/new.txt",
                   LogText({Test("15.12.2026", "11:00:00", "Новый", "6-7", "5В", 10, 10)}));
    // Renaming puts the finished file in place of the log in one step, so the page does not meet a
    // half-written one. The name stays the same, and the page has to notice that the file behind
    // it is another.
    std::filesystem::rename(room.dir.File("8A/new.txt"), room.LogPath());
    QTRY_COMPARE_WITH_TIMEOUT(room.Column(ClassTestsModel::NameColumn), QStringList({"Новый"}),
                              2000);
    QCOMPARE(room.window->shown().records.size(), std::size_t{1});
    // The change of file leaves one note, which names the log, and the list that was hidden while
    // empty comes into view.
    QCOMPARE(room.page->notesList()->count(), 1);
    QVERIFY(!room.page->notesList()->isHidden());
    QVERIFY2(
        room.page->notesList()->item(0)->text().contains(QString::fromStdString(room.LogPath())),
        qPrintable(room.page->notesList()->item(0)->text()));
}

void ClassPageTest::marksDialogRefusesBadThresholdsAndWritesTheFile()
{
    TempDir dir;
    FakeMessageBoxes boxes;
    // The default thresholds 86, 66 and 50 are valid, so the dialog starts with OK enabled and no
    // problem shown.
    MarksDialog dialog(dir.path(), MarkThresholds{}, boxes);
    QPushButton *ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    QVERIFY(dialog.problemsLabel()->text().isEmpty());

    struct Wrong {
        int five, four, three;
    };
    // The sets break the falling order in different places: 5 below 4, 4 equal to 3, and 4 below
    // 3. Equal thresholds are refused too.
    for (const Wrong wrong : {Wrong{60, 66, 50}, Wrong{86, 66, 66}, Wrong{86, 40, 50}}) {
        dialog.fiveBox()->setValue(wrong.five);
        dialog.fourBox()->setValue(wrong.four);
        dialog.threeBox()->setValue(wrong.three);
        QVERIFY(!ok->isEnabled());
        // The expected text comes from ThresholdProblems itself, so rewording a problem there does
        // not break this test as long as the dialog shows the same words.
        const std::vector<std::string> problems =
            tavelin::tools::ThresholdProblems({wrong.five, wrong.four, wrong.three});
        QVERIFY(!problems.empty());
        QVERIFY(dialog.problemsLabel()->text().contains(QString::fromStdString(problems.front())));
        // Enter does not get past them either.
        dialog.accept();
        QVERIFY(!std::filesystem::exists(tavelin::tools::MarksFilePath(dir.path())));
    }

    // The boxes still hold 86, 40 and 50, so the set stays wrong after this first value and
    // becomes valid with the 75. The checks that follow look at the finished set.
    dialog.fiveBox()->setValue(90);
    dialog.fourBox()->setValue(75);
    dialog.threeBox()->setValue(45);
    QVERIFY(ok->isEnabled());
    QVERIFY(dialog.problemsLabel()->text().isEmpty());
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.shown().size(), std::size_t{0});
    // Reading the file back checks what was really written; found tells a file that is there from
    // defaults used for want of one.
    const tavelin::tools::MarksFile read = tavelin::tools::ReadMarks(dir.path());
    QVERIFY(read.found);
    QCOMPARE(read.thresholds, (MarkThresholds{90, 75, 45}));
}

void ClassPageTest::marksDialogKeepsWhatWasTypedWhenTheFileCannotBeWritten()
{
    TempDir dir;
    FakeMessageBoxes boxes;
    // A folder that is not there: the marks file cannot be made, whoever runs the test.
    MarksDialog dialog(dir.File("gone"), MarkThresholds{}, boxes);
    // 95 differs from the default 86, so the last check can tell a kept entry from a box that was
    // reset.
    dialog.fiveBox()->setValue(95);
    dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown().front().kind, tavelin::MessageKind::Error);
    QVERIFY2(
        boxes.shown().front().text.contains(QString::fromLatin1(tavelin::tools::kMarksFileName)),
        qPrintable(boxes.shown().front().text));
    // The dialog must not count as accepted after the failed write, so the teacher can try again
    // with the typed values still in the boxes.
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(dialog.fiveBox()->value(), 95);
}

void ClassPageTest::marksFileChangedElsewhereIsReadAgain()
{
    Classroom room;
    QVERIFY(room.Open({Test("15.12.2026", "09:00:00", "Петров Иван", "6-7", "7А", 10, 8)}));
    QCOMPARE(room.Cell(0, ClassTestsModel::MarkColumn), QStringLiteral("4"));
    const std::string marks = std::string("8A/") + tavelin::tools::kMarksFileName;

    // The test stands at 80 %, a 4 under the default of 86. A threshold of 80 includes it, so the
    // mark turns into a 5 without the log changing.
    room.dir.Write(marks, "5=80\n");
    QTRY_COMPARE_WITH_TIMEOUT(room.Cell(0, ClassTestsModel::MarkColumn), QStringLiteral("5"), 2000);
    // The file sets the threshold for a 5 alone; the other two keep their defaults of 66 and 50.
    QCOMPARE(room.window->shown().thresholds, (MarkThresholds{80, 66, 50}));

    // A line the reader ignores is noted with the log's notes.
    room.dir.Write(marks, "5=80\nsix=95\n");
    QTRY_VERIFY_WITH_TIMEOUT(room.page->notesList()->count() == 1, 2000);
    QVERIFY(room.page->notesList()->item(0)->text().contains(
        QString::fromLatin1(tavelin::tools::kMarksFileName)));
    // With the stray line gone its note has to go too, so the notes reflect the file as it is now
    // and do not pile up.
    room.dir.Write(marks, "5=80\n");
    QTRY_VERIFY_WITH_TIMEOUT(room.page->notesList()->count() == 0, 2000);
}

void ClassPageTest::aFolderThatCannotBeShownSaysWhatToDo_data()
{
    QTest::addColumn<QString>("ini"); // empty: none
    QTest::addColumn<bool>("writeLog");
    QTest::addColumn<QString>("says");

    const QString ini = "questions.txt\r\nanswers.txt\r\nresults.txt\r\n10\r\na.gif\r\nb.bmp\r\n";
    QTest::newRow("log missing") << ini << false << "create it as an empty file";
    QTest::newRow("no tavelin.ini") << QString() << false << "settings cannot be read";
    QTest::newRow("all is well") << ini << true << "";
}

void ClassPageTest::aFolderThatCannotBeShownSaysWhatToDo()
{
    QFETCH(QString, ini);
    QFETCH(bool, writeLog);
    QFETCH(QString, says);

    // Set up by hand instead of through Classroom, which writes a tavelin.ini of its own, while a
    // row here may need a folder without one.
    TempDir dir;
    QSettings settings(QString::fromStdString(dir.File("settings.ini")), QSettings::IniFormat);
    if (!ini.isEmpty())
        dir.Write("tavelin.ini", ini.toStdString());
    if (writeLog)
        dir.Write("results.txt", "");
    TeacherWindow window(settings);
    FakeMessageBoxes boxes;
    auto *page = new ClassPage(
        window, [] { return kToday; }, &boxes);
    window.AddPage(page, QStringLiteral("Class"));
    // Before any folder is open the label is already visible and points to the File menu.
    QVERIFY(!page->problemLabel()->isHidden());
    QVERIFY(page->problemLabel()->text().contains("File menu"));
    window.OpenFolder(QString::fromStdString(dir.path()));
    // A fixed wait, because the label is visible from the start and waiting for it to appear would
    // end at once. Two polls give the page time to settle on what it finally says.
    QTest::qWait(2 * tavelin::teacher::ClassLog::kPollMilliseconds);
    if (says.isEmpty()) {
        QVERIFY2(page->problemLabel()->isHidden(), qPrintable(page->problemLabel()->text()));
    } else {
        QVERIFY(!page->problemLabel()->isHidden());
        QVERIFY2(page->problemLabel()->text().contains(says),
                 qPrintable(page->problemLabel()->text()));
    }
    // These hold for all three rows: an empty log gives no tests either, so the label alone tells
    // it from a folder that cannot be read.
    QCOMPARE(page->model()->rowCount(), 0);
    QCOMPARE(page->finishedLabel()->text(), QStringLiteral("Finished: 0"));
}

void ClassPageTest::tableTakesTheFocusAndEveryControlHasAName()
{
    Classroom room;
    QVERIFY(room.Open({Test("15.12.2026", "09:00:00", "Петров Иван", "6-7", "7А", 10, 8)}));
    room.window->show();
    // Keyboard focus needs an active window, so the checks below would mean nothing before this
    // wait has succeeded.
    QVERIFY(QTest::qWaitForWindowActive(room.window.get()));
    room.page->setFocus();
    QCOMPARE(QApplication::focusWidget(), room.page->table());

    // Tab goes on through the page's controls in their order, each named for a screen reader.
    const QList<QWidget *> order = {room.page->fromEdit(), room.page->toEdit(),
                                    room.page->todayButton(), room.page->allDatesBox(),
                                    room.page->marksButton()};
    QWidget *previous = room.page->table();
    for (QWidget *expected : order) {
        // Within a date Tab goes from the day to the month and the year first.
        QWidget *focused = QApplication::focusWidget();
        // Tab is pressed until the focus leaves the previous control and its children. A date
        // takes three: to the month, to the year and out. The limit of four ends the loop if a
        // control keeps the focus, and the check below then fails.
        for (int key = 0; key < 4 && (focused == previous || previous->isAncestorOf(focused));
             ++key) {
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
        previous = expected;
        // The focus may sit on a child inside the control, which counts as having reached it.
        QVERIFY2(focused == expected || expected->isAncestorOf(focused),
                 qPrintable(expected->accessibleName()));
        // The name is empty when this fails, so the widget's class is printed to tell which
        // control it was.
        QVERIFY2(!expected->accessibleName().isEmpty(), expected->metaObject()->className());
    }
}

void ClassPageTest::storeKeepsEveryRecordAcrossItsBlocks()
{
    // Enough records to fill several blocks, texts of every length (an empty one too), and one
    // record longer than a block, which takes a block of its own between the others.
    std::vector<tavelin::tools::FollowedRecord> kept;
    tavelin::teacher::RecordStore store;
    for (std::size_t i = 0; i < 40000; ++i) {
        tavelin::tools::FollowedRecord followed;
        ResultRecord &record = followed.record;
        record.Date = std::to_string(i % 28 + 1) + ".12.2026";
        record.Time = i % 7 == 0 ? std::string() : "10:" + std::to_string(i % 60);
        // Lengths run from 0 to 49 and letters from a to z; record 51, for example, is a single
        // "z". The two cycles differ, so neighbouring records are unlike in both.
        record.Name = std::string(i % 50, 'a' + static_cast<char>(i % 26));
        // 3 << 20 is 3,145,728 characters, placed halfway so that ordinary records lie both before
        // and after the oversized one.
        if (i == 20000)
            record.Name.assign(3 << 20, 'x');
        record.ClassBand = i % 2 ? "8-9" : "10-11";
        // The running number differs for each record, so one returned for the wrong index cannot
        // pass the comparison.
        record.ThirdField = std::to_string(i);
        record.QuestionCount = static_cast<std::int32_t>(i % 30);
        record.Score = static_cast<std::int32_t>(i % 11);
        followed.line = i * 8 + 1;
        // The store gets the record before it is moved into kept; the other way round it would
        // receive an emptied one.
        store.Append(followed);
        kept.push_back(std::move(followed));
    }
    QCOMPARE(store.size(), kept.size());
    // Reading starts after the last Append, so an early record damaged by the blocks added later
    // is found as well.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ResultRecord back = store.record(i);
        const ResultRecord &want = kept[i].record;
        // Compared by hand, with the failure text built just for a mismatch, which names the first
        // record that differs. The line number is read through view, as record gives back the
        // result without it.
        if (back.Date != want.Date || back.Time != want.Time || back.Name != want.Name ||
            back.ClassBand != want.ClassBand || back.ThirdField != want.ThirdField ||
            back.QuestionCount != want.QuestionCount || back.Score != want.Score ||
            store.view(i).line != kept[i].line)
            QFAIL(qPrintable(QStringLiteral("record %1 came back otherwise").arg(i)));
    }
    store.Clear();
    QVERIFY(store.empty());
}

QTEST_MAIN(ClassPageTest)
#include "classpage_test.moc"
