/*
 * Drives a BankPage over a temporary class folder and question sources, and checks the rows, keys
 * and problems it shows and the files it writes. Readings arrive through the event loop, so the
 * helpers note the page's count of readings, start one and wait for the count to rise; where a
 * file changes on disk, a test may wait for the summary text instead. What the page saves is
 * compared byte by byte with what the command-line tool makes of the same source. In each test the
 * folder is declared before the page, so it outlives the page that points to it.
 */
#include "bankpage.h"
#include "banktool.h"
#include "classfolder.h"
#include "roomfixture.h"
#include "workbooktools.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavelin::teacher {

namespace {

// The directory comes from a macro set by the build. Wrapping it in a std::string first makes the
// + join strings.
std::string Fixture(const std::string &name)
{
    return std::string(TAVELIN_WORKBOOK_FIXTURES) + "/" + name;
}

// Binary mode keeps line endings as they are on disk, which the byte comparisons need. A file that
// cannot be opened gives an empty string, just as an empty file does.
std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The page showing the source at `path`, once its reading is shown.
void OpenAndWait(BankPage &page, const std::string &path)
{
    // The count is taken before the source is opened, so even a reading shown at once is noticed.
    // The wait is at most ten seconds. The QTRY macros contain a bare return, so these helpers
    // have to be void.
    const int before = page.readingsShown();
    page.OpenSource(QString::fromStdString(path));
    QTRY_VERIFY_WITH_TIMEOUT(page.readingsShown() > before, 10000);
}

// Use this only with a folder that leads to a reading, or the wait runs out. The page gets no log,
// as these tests need none.
void ShowAndWait(BankPage &page, const ClassFolder *folder)
{
    const int before = page.readingsShown();
    page.ShowFolder(folder, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(page.readingsShown() > before, 10000);
}

// The row of the table whose question starts with `start`; nullptr when there is none.
const BankRow *RowOf(const BankPage &page, const std::string &start)
{
    // The first match wins, so `start` must be long enough to tell the rows apart. The pointer
    // goes into the model's own rows: do not keep it across another reading.
    for (const BankRow &row : page.model()->rows()) {
        if (row.question.starts_with(start))
            return &row;
    }
    return nullptr;
}

// Text for failure messages: the summary, then one line per row with its source line, section,
// question, answer number, key and problems. A row without problems may read "1 | 1 | fine | 1 |
// A1 |".
std::string Dump(const BankPage &page)
{
    std::string dump = page.summary()->text().toStdString() + "\n";
    for (const BankRow &row : page.model()->rows()) {
        dump += std::to_string(row.line) + " | " + std::to_string(row.section) + " | " +
                row.question + " | " + std::to_string(row.answer) + " | " + row.key + " |";
        for (const std::string &problem : row.problems)
            dump += " " + problem;
        dump += "\n";
    }
    return dump;
}

// What `tavelin-bank pack` writes for `source`.
std::string Packed(const std::string &source, const testsupport::TempDir &dir)
{
    std::ostringstream out;
    std::ostringstream err;
    const std::string packed = dir.File("packed-by-the-tool");
    // A failure comes back as text in place of the bytes, so the caller's comparison fails and
    // prints the tool's own message. Each call writes over the same file in `dir`.
    if (tools::RunBankTool({"pack", source, "-o", packed}, out, err) != 0)
        return "pack failed: " + err.str();
    return ReadBytes(packed);
}

} // namespace

// QtTest runs initTestCase first, then the slots in the order declared. A slot with a partner
// ending in _data runs once for each row the partner adds, and each run makes its own folder and
// page.
class BankPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keptSourcesShowTheirQuestionsAndKeys_data();
    void keptSourcesShowTheirQuestionsAndKeys();
    void aProblemIsMarkedOnItsRow_data();
    void aProblemIsMarkedOnItsRow();
    void aSavedSourceIsReadAgain();
    void theChosenSheetIsRead_data();
    void theChosenSheetIsRead();
    void saveWritesWhatPackWrites();
    void answersFromTheirOwnSourceAreSavedAsTheToolWritesThem();
    void saveIsRefused_data();
    void saveIsRefused();
    void withoutASourceTheFoldersBankIsShown();
    void aTrialFolderHoldsTheBankAndAnEmptyLog();
};

void BankPageTest::initTestCase()
{
    // Done once, ahead of every test, so the page's readings and the calls of RunBankTool all come
    // after it.
    workbook::UseWorkbooksInTools();
}

void BankPageTest::keptSourcesShowTheirQuestionsAndKeys_data()
{
    QTest::addColumn<QString>("source");
    // The text source gives its place in full. The workbook rows begin at the comma, because the
    // row number in front of it is checked separately against the row's own line.
    QTest::addColumn<QString>("lastProblem"); // where the answer past the list is said to be
    QTest::newRow("tab-separated text") << "bank.tsv"
                                        << "line 8: answer 12 is not in the answer list";
    QTest::newRow("OpenDocument") << "bank.ods"
                                  << ", column 2: answer 12 is not in the answer list";
    QTest::newRow("Office Open XML") << "bank.xlsx"
                                     << ", column 2: answer 12 is not in the answer list";
}

void BankPageTest::keptSourcesShowTheirQuestionsAndKeys()
{
    QFETCH(QString, source);
    QFETCH(QString, lastProblem);
    const Room room; // its answer list holds 7 answers, A1 to A7
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    // Opening a source replaces the questions only. The keys still come from the folder's answer
    // list, so answer 2 shows as A2.
    OpenAndWait(page, Fixture(source.toStdString()));
    const std::string dump = Dump(page);

    const BankRow *first = RowOf(page, "Что измеряют в «ньютонах» — \"силу\" или массу?");
    QVERIFY2(first, dump.c_str());
    QCOMPARE(first->section, 1);
    QCOMPARE(first->answer, 2);
    QCOMPARE(first->key, std::string("A2"));
    QVERIFY2(first->problems.empty(), dump.c_str());
    // The run of three spaces inside the question must survive the reading, in a workbook as in
    // text.
    const BankRow *tree = RowOf(page, "Ёлка, ель   и сосна");
    QVERIFY2(tree && tree->section == 2 && tree->key == "A1", dump.c_str());

    // Answer 12 of a list of 7: marked on its row, whose key is blank.
    const BankRow *last = RowOf(page, "Last question, with \"quotes\"");
    // A row with a problem stays in the table with its section and text; only the key is missing,
    // since there is no answer 12 to take it from.
    QVERIFY2(last && last->section == 6 && last->key.empty(), dump.c_str());
    QCOMPARE(last->problems.size(), std::size_t{1});
    QVERIFY2(last->problems[0].find(lastProblem.toStdString()) != std::string::npos, dump.c_str());
    QVERIFY2(last->problems[0].find("answers 1 to 7") != std::string::npos, dump.c_str());
    // A workbook's problem names the row and the cell, as the tools do.
    const std::string where =
        (source.endsWith("tsv") ? "line " : "row ") + std::to_string(last->line);
    QVERIFY2(last->problems[0].starts_with(where), dump.c_str());
    // The four rows agree with the summary's counts by section: 2 + 1 + 0 + 0 + 0 + 1 = 4.
    QCOMPARE(page.model()->rowCount(), 4);
    QVERIFY2(page.summary()->text().contains("Questions in sections 1 to 6: 2 1 0 0 0 1."),
             dump.c_str());
    QVERIFY2(page.summary()->text().contains("1 problem to put right"), dump.c_str());
    QCOMPARE(page.answers()->count(), 7);
    QCOMPARE(page.answers()->item(6)->text(), QString("7. A7"));
    // The problem row stands out.
    const int lastRow = static_cast<int>(last - page.model()->rows().data());
    QVERIFY(page.model()
                ->index(lastRow, BankTableModel::ProblemColumn)
                .data(Qt::BackgroundRole)
                .isValid());
    // The first row must have no background of its own, unless it is the problem row itself.
    QVERIFY(!page.model()->index(0, 0).data(Qt::BackgroundRole).isValid() || lastRow == 0);
}

void BankPageTest::aProblemIsMarkedOnItsRow_data()
{
    // `line` is the source line whose row is checked, `problem` is how its first problem must
    // begin, and `problems` is the total over the whole table.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("problems");

    QTest::newRow("answer past the list") << QByteArray("1\t1\tfine\n1\t9\tpast\n") << 2
                                          << "line 2: answer 9 is not in the answer list, which "
                                             "holds answers 1 to 7"
                                          << 1;
    QTest::newRow("empty question")
        << QByteArray("1\t1\tfine\n2\t3\t\n") << 2 << "line 2: the question text is empty" << 1;
    QTest::newRow("section 7") << QByteArray("7\t1\tseven\n1\t1\tfine\n") << 1
                               << "line 1, column 1: the section must be a number from 1 to 6, "
                                  "not \"7\""
                               << 1;
    QTest::newRow("answer number a word")
        << QByteArray("1\t1\tfine\n# comment\n2\tone\tword\n") << 3
        << "line 3, column 3: the answer number must be a whole number of 1 or more, not \"one\""
        << 1;
    // Each line has one problem. Only the first is checked for its wording; the second shows in
    // the total of 2.
    QTest::newRow("two at once") << QByteArray("1\t8\tpast\n1\tx\tbad\n") << 1
                                 << "line 1: answer 8 is not in the answer list" << 2;
}

void BankPageTest::aProblemIsMarkedOnItsRow()
{
    QFETCH(QByteArray, source);
    QFETCH(int, line);
    QFETCH(QString, problem);
    QFETCH(int, problems);
    const Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    OpenAndWait(page, room.dir.Write("questions.tsv", source.toStdString()));
    const std::string dump = Dump(page);
    // Problems are added up over all the rows, so one put on a wrong row as well would raise the
    // total above the expected number.
    int marked = 0;
    for (const BankRow &row : page.model()->rows()) {
        marked += static_cast<int>(row.problems.size());
        if (row.line != static_cast<std::size_t>(line))
            continue;
        QVERIFY2(!row.problems.empty(), dump.c_str());
        QVERIFY2(row.problems[0].starts_with(problem.toStdString()), dump.c_str());
    }
    QCOMPARE(marked, problems);
    // The wording follows the number: "1 problem to put right", but "2 problems to put right".
    QVERIFY2(page.summary()->text().contains(
                 QString("%1 problem%2 to put right").arg(problems).arg(problems == 1 ? "" : "s")),
             dump.c_str());
    // The source with two bad lines has no "fine" row, so a null is accepted here.
    const BankRow *fine = RowOf(page, "fine");
    QVERIFY(!fine || fine->problems.empty());
}

// The source is opened once. Each later change reaches the page only because it watches the files,
// so the test waits for the new content to appear and never calls OpenSource again.
void BankPageTest::aSavedSourceIsReadAgain()
{
    const Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    const std::string path = room.dir.Write("questions.tsv", "1\t9\tpast the list\n");
    OpenAndWait(page, path);
    QVERIFY(page.summary()->text().contains("1 problem"));

    // Saved as a spreadsheet saves: a new file put in the old one's place.
    const std::string saved = room.dir.Write("questions.tsv.new", "1\t3\tput right\n");
    // The path now names another file, so the page has to notice the replacement and not just a
    // write into the file it first read.
    QCOMPARE(std::rename(saved.c_str(), path.c_str()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().contains("No problems"), 5000);
    QCOMPARE(page.model()->rows().at(0).key, std::string("A3"));

    // The key follows the answer list too.
    room.dir.Write("answers.txt", testsupport::BankFixture::AnswerListFile({"B1", "B2", "B3"}));
    // The question still asks for answer 3; only the list has changed, and the key goes from A3 to
    // B3 without the source being saved.
    QTRY_COMPARE_WITH_TIMEOUT(page.model()->rows().at(0).key, std::string("B3"), 5000);
    QCOMPARE(page.answers()->count(), 3);

    // And again into the same file, which is watched anew.
    room.dir.Write("questions.tsv", "1\t3\tput right\n1\t\tno answer number\n");
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().contains("1 problem"), 5000);
    // The line without an answer number is kept as a row, so the table shows both lines.
    QCOMPARE(page.model()->rowCount(), 2);
}

void BankPageTest::theChosenSheetIsRead_data()
{
    QTest::addColumn<QString>("workbook");
    QTest::newRow("OpenDocument") << "bank.ods";
    QTest::newRow("Office Open XML") << "bank.xlsx";
}

void BankPageTest::theChosenSheetIsRead()
{
    QFETCH(QString, workbook);
    const Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    const std::string bytes = ReadBytes(Fixture(workbook.toStdString()));
    // The fixture is copied into the temporary folder because the test writes the workbook again
    // later.
    const std::string path = room.dir.Write(workbook.toStdString(), bytes);
    OpenAndWait(page, path);
    QComboBox *sheets = page.sheetChoice();
    // isHidden tells whether the box itself was hidden. isVisible would be false here in any case,
    // as the page is never put on the screen.
    QVERIFY(!sheets->isHidden());
    QCOMPARE(sheets->accessibleName(), QString("Sheet:"));
    QCOMPARE(sheets->count(), 2);
    QCOMPARE(sheets->itemText(0), QString("Вопросы"));
    QCOMPARE(sheets->itemText(1), QString("Разное"));
    QCOMPARE(sheets->currentIndex(), 0);
    QVERIFY2(RowOf(page, "Что измеряют"), Dump(page).c_str());

    // The second sheet holds no questions: its rows are problems, the first sheet's are gone.
    const auto Choose = [&](int index) {
        const int before = page.readingsShown();
        sheets->setCurrentIndex(index);
        emit sheets->activated(index);
        QTRY_VERIFY_WITH_TIMEOUT(page.readingsShown() > before, 10000);
    };
    Choose(1);
    QVERIFY2(!RowOf(page, "Что измеряют"), Dump(page).c_str());
    QVERIFY2(page.summary()->text().contains("to put right"), Dump(page).c_str());
    QVERIFY2(!page.model()->rows().empty() && !page.model()->rows().front().problems.empty(),
             Dump(page).c_str());

    // Saved again, the workbook is read from the sheet chosen; so it is when opened again.
    const int before = page.readingsShown();
    room.dir.Write(workbook.toStdString(), bytes);
    QTRY_VERIFY_WITH_TIMEOUT(page.readingsShown() > before, 10000);
    QCOMPARE(sheets->currentIndex(), 1);
    QVERIFY2(!RowOf(page, "Что измеряют"), Dump(page).c_str());
    OpenAndWait(page, path);
    QCOMPARE(sheets->currentIndex(), 1);
    QVERIFY2(!RowOf(page, "Что измеряют"), Dump(page).c_str());

    // Another file starts from the first sheet; a text source has none to choose.
    OpenAndWait(page, room.dir.Write("questions.tsv", "1\t1\tодин\n"));
    QVERIFY(sheets->isHidden());
    // The same bytes under another name start at the first sheet: the choice belongs to the path,
    // not to the content.
    const std::string copy = room.dir.Write("copy-" + workbook.toStdString(), bytes);
    OpenAndWait(page, copy);
    QCOMPARE(sheets->currentIndex(), 0);
    QVERIFY2(RowOf(page, "Что измеряют"), Dump(page).c_str());
    QVERIFY(!sheets->isHidden());
}

void BankPageTest::saveWritesWhatPackWrites()
{
    const Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    // The sections run 1, 6, 1 on purpose, so the page has to treat their order as the tool does.
    // The comment line is no question, hence the 3 in the message.
    const std::string source =
        room.dir.Write("questions.tsv",
                       "# section, answer, text\n1\t1\tПервый вопрос\n6\t7\tLast\n1\t2\tВторой\n");
    OpenAndWait(page, source);
    QString message;
    QVERIFY2(page.Save(message), qPrintable(message));
    QVERIFY2(message.contains("3 questions"), qPrintable(message));
    const std::string written = ReadBytes(folder.QuestionFilePath());
    QCOMPARE(written, Packed(source, room.dir));
    // The answer list is not touched.
    QCOMPARE(ReadBytes(folder.AnswerListPath()),
             testsupport::BankFixture::AnswerListFile({"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));
}

void BankPageTest::answersFromTheirOwnSourceAreSavedAsTheToolWritesThem()
{
    const Room room;
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    const std::string answers = room.dir.Write("answers-source.txt", "Альфа\nБета\nГамма\n");
    page.OpenAnswers(QString::fromStdString(answers));
    const std::string source = room.dir.Write("questions.tsv", "1\t3\tПервый\n2\t1\tВторой\n");
    OpenAndWait(page, source);
    // The opened answers take the place of the folder's A1 to A7: answer 3 is now the third line
    // of the new file.
    QCOMPARE(page.model()->rows().at(0).key, std::string("Гамма"));
    QCOMPARE(page.answers()->count(), 3);

    QString message;
    QVERIFY2(page.Save(message), qPrintable(message));
    QVERIFY2(message.contains("3 answers"), qPrintable(message));
    QCOMPARE(ReadBytes(folder.QuestionFilePath()), Packed(source, room.dir));
    std::ostringstream out;
    std::ostringstream err;
    const std::string byTheTool = room.dir.File("answers-by-the-tool");
    // The tool turns the same plain lines into an answer list, and the folder's list must equal it
    // byte for byte.
    QCOMPARE(tools::RunBankTool({"answers", answers, "-o", byTheTool}, out, err), 0);
    QCOMPARE(ReadBytes(folder.AnswerListPath()), ReadBytes(byTheTool));

    // An empty line before the last answer would move it: a problem, and nothing is saved.
    room.dir.Write("answers-source.txt", "Альфа\n\nГамма\n");
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().contains("the answers, line 2"), 5000);
    QVERIFY(!page.Save(message));
    // The tool's file still holds the list of the first save, so equality shows that the refused
    // save left the folder's list alone.
    QCOMPARE(ReadBytes(folder.AnswerListPath()), ReadBytes(byTheTool));
}

void BankPageTest::saveIsRefused_data()
{
    // With "none" the page is never given a folder. An empty `source` stands for a path where no
    // file exists, and `reason` is how the message must begin.
    QTest::addColumn<QString>("folderState"); // open, none, or a tavelin.ini that cannot be read
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a problem") << "open" << QByteArray("1\t1\tfine\n9\t1\tbad\n")
                               << "The questions have 1 problem";
    QTest::newRow("no class folder")
        << "none" << QByteArray("1\t1\tfine\n") << "No class folder is open";
    QTest::newRow("a tavelin.ini that cannot be read")
        << "broken" << QByteArray("1\t1\tfine\n")
        << "The class folder's tavelin.ini cannot be read";
    QTest::newRow("a source that is not there") << "open" << QByteArray() << "Open the questions";
}

void BankPageTest::saveIsRefused()
{
    QFETCH(QString, folderState);
    QFETCH(QByteArray, source);
    QFETCH(QString, reason);
    const Room room;
    // Read before anything is tried, to prove at the end that a refused save has not changed the
    // folder's questions.
    const std::string before = room.dir.Read("bank.txt");
    // The settings file has to be emptied before OpenClassFolder reads it.
    if (folderState == "broken")
        room.dir.Write("tavelin.ini", "");
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    if (folderState == "open")
        ShowAndWait(page, &folder);
    else if (folderState == "broken")
        page.ShowFolder(&folder, nullptr); // nothing of the folder to read
    // A missing file also ends in a reading shown, so the same wait serves for it.
    OpenAndWait(page, source.isEmpty() ? room.dir.File("missing.tsv")
                                       : room.dir.Write("questions.tsv", source.toStdString()));
    QString message;
    QVERIFY(!page.Save(message));
    QVERIFY2(message.startsWith(reason), qPrintable(message));
    QCOMPARE(room.dir.Read("bank.txt"), before);
}

void BankPageTest::withoutASourceTheFoldersBankIsShown()
{
    const Room room; // 4 questions a section, their answers numbered from 1
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    // Six sections of 4 questions make 24 rows.
    QCOMPARE(page.model()->rowCount(), 24);
    const std::vector<BankRow> &rows = page.model()->rows();
    QCOMPARE(rows.front().section, 1);
    QCOMPARE(rows.back().section, 6);
    for (const BankRow &row : rows) {
        QVERIFY(row.answer >= 1);
        // The list holds 7 answers, so a row has a key up to answer 7, and a problem in place of
        // one from answer 8 on.
        QCOMPARE(row.key.empty(), row.answer > 7);
        QCOMPARE(row.problems.empty(), row.answer <= 7);
    }
    QCOMPARE(page.answers()->count(), 7);
    QString message;
    QVERIFY(!page.Save(message));
}

void BankPageTest::aTrialFolderHoldsTheBankAndAnEmptyLog()
{
    const Room room;
    // Something must stand in the class's log, or its being untouched at the end would prove
    // nothing.
    room.dir.Write("log.txt", "a record of the class\n");
    // A results log named by its full path would reach the class's log from anywhere.
    room.WriteIni("answers.txt", "4", room.dir.File("log.txt"));
    const ClassFolder folder = OpenClassFolder(room.dir.path());
    BankPage page;
    ShowAndWait(page, &folder);
    const std::string source = room.dir.Write("questions.tsv", "1\t1\tПервый\n2\t2\tВторой\n");
    OpenAndWait(page, source);
    QTemporaryDir scratch;
    QString message;
    QVERIFY2(page.PrepareTrial(scratch, message), qPrintable(message));
    const std::string in = scratch.path().toStdString() + "/";
    // The trial's settings name the log as plain log.txt although the class's own give a full
    // path; the other names and the 4 are carried over.
    QCOMPARE(ReadBytes(in + "tavelin.ini"),
             std::string("bank.txt\r\nanswers.txt\r\nlog.txt\r\n4\r\nanim.gif\r\nfon.bmp\r\n"));
    // The questions come from the opened source, while the answers and the two pictures are copies
    // of the folder's files.
    QCOMPARE(ReadBytes(in + "bank.txt"), Packed(source, room.dir));
    QCOMPARE(ReadBytes(in + "answers.txt"), room.dir.Read("answers.txt"));
    QCOMPARE(ReadBytes(in + "anim.gif"), room.dir.Read("anim.gif"));
    QCOMPARE(ReadBytes(in + "fon.bmp"), room.dir.Read("fon.bmp"));
    QCOMPARE(ReadBytes(in + "log.txt"), std::string());
    QCOMPARE(room.dir.Read("log.txt"), std::string("a record of the class\n"));

    // Questions with a problem are not tried.
    room.dir.Write("questions.tsv", "1\t99\tpast the list\n");
    // Wait until the changed source is shown; before that the page still holds the questions
    // without a problem, and the trial would be prepared.
    QTRY_VERIFY_WITH_TIMEOUT(page.summary()->text().contains("1 problem"), 5000);
    QTemporaryDir again;
    QVERIFY(!page.PrepareTrial(again, message));
}

} // namespace tavelin::teacher

// Makes a QApplication, which the widgets need, and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tavelin::teacher::BankPageTest)
#include "bankpage_test.moc"
