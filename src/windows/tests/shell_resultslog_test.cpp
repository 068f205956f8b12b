/*
 * Checks the record text byte by byte and how it is appended to a log. A ScriptedClock supplies
 * the times, and initTestCase pins the zone and the time locale, so the dates expected are fixed
 * strings; without it they would follow the machine's settings. The layout test compares a whole
 * record, the others split one at LF and look at single lines, and the last two work on files in a
 * temporary folder.
 */
#include "ioerror.h"
#include "resultrecord.h"
#include "scriptedclock.h"
#include "tempdir.h"

#include <QStringEncoder>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <ctime>

using tavelin::ResultRecord;
using tavelin::testsupport::ScriptedClock;
using tavelin::testsupport::TempDir;

namespace {

// Windows-1251 bytes by Qt's own converter, apart from the program's.
QByteArray Win1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder(text);
}

QByteArray Bytes(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

// 2023-11-14 23:59:59 UTC and one second after midnight on the next day.
constexpr std::time_t kBeforeMidnight = 1700006399;
// Two seconds later than kBeforeMidnight, so the date changes between the two: 1700006400 is
// midnight.
constexpr std::time_t kAfterMidnight = 1700006401;

} // namespace

class ResultsLogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordLayout();
    void labelsByteForByte();
    void numbers_data();
    void numbers();
    void dateAndTimeAreReadSeparately();
    void appendKeepsTheLogsText();
    void missingLogIsNotCreated();
};

void ResultsLogTest::initTestCase()
{
    // The C locale's representations: %x is mm/dd/yy, %X is HH:MM:SS.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_TIME, "C");
}

void ResultsLogTest::recordLayout()
{
    ScriptedClock clock{kBeforeMidnight};
    ResultRecord entry;
    // The blanks around the name must reach the log, so the expected line has three blanks after
    // the colon: one of the label, two of the name.
    entry.Name = Win1251(QStringLiteral("  Иванов Пётр ")).toStdString();
    entry.ClassBand = "10-11";
    entry.ThirdField = Win1251(QStringLiteral("№ 5 «Б»")).toStdString();
    entry.QuestionCount = 10;
    entry.Score = 17;

    const QByteArray expected = Win1251(QStringLiteral("Дата  : 11/14/23\r\n"
                                                       "Время : 23:59:59\r\n"
                                                       "Ф.И.О.:   Иванов Пётр \r\n"
                                                       "Класс : 10-11\r\n"
                                                       "ЮГП   : № 5 «Б»\r\n"
                                                       "Количество вопросов: 10\r\n"
                                                       "Результат          : 17\r\n")) +
                                QByteArray(46, '-') + "\r\n";
    QCOMPARE(Bytes(tavelin::ResultRecordText(entry, clock)), expected);
}

void ResultsLogTest::labelsByteForByte()
{
    ScriptedClock clock{kBeforeMidnight};
    // Splitting at LF leaves the CR at each line's end, so the whole-line comparisons below also
    // check the line ends.
    const QByteArrayList lines = Bytes(tavelin::ResultRecordText({}, clock)).split('\n');
    QCOMPARE(lines.size(), 9); // eight lines and nothing after the last line end
    // Only the label is compared, 8 bytes, since the date follows it. The bytes are written out so
    // that the check does not lean on a converter.
    QCOMPARE(lines[0].left(8), QByteArray("\xC4\xE0\xF2\xE0  : "));
    QCOMPARE(lines[1].left(8), QByteArray("\xC2\xF0\xE5\xEC\xFF : "));
    QCOMPARE(lines[2], QByteArray("\xD4.\xC8.\xCE.: \r"));
    QCOMPARE(lines[3], QByteArray("\xCA\xEB\xE0\xF1\xF1 : \r"));
    QCOMPARE(lines[4], QByteArray("\xDE\xC3\xCF   : \r"));
    QCOMPARE(lines[5], QByteArray("\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE2\xEE\xEF\xF0\xEE"
                                  "\xF1\xEE\xE2: 0\r"));
    QCOMPARE(lines[6], QByteArray("\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2          : 0\r"));
    QCOMPARE(lines[7], QByteArray(46, '-') + '\r');
    QCOMPARE(lines[8], QByteArray());
}

void ResultsLogTest::numbers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("score");
    QTest::addColumn<QByteArray>("countText");
    QTest::addColumn<QByteArray>("scoreText");
    QTest::newRow("zero") << 0 << 0 << QByteArray("0") << QByteArray("0");
    QTest::newRow("negative count") << -5 << 3 << QByteArray("-5") << QByteArray("3");
    // 2147483648 does not fit in an int, so the smallest value is written as a subtraction.
    QTest::newRow("largest") << 2147483647 << -2147483647 - 1 << QByteArray("2147483647")
                             << QByteArray("-2147483648");
}

void ResultsLogTest::numbers()
{
    QFETCH(int, count);
    QFETCH(int, score);
    QFETCH(QByteArray, countText);
    QFETCH(QByteArray, scoreText);
    ScriptedClock clock{kBeforeMidnight};
    ResultRecord entry;
    entry.QuestionCount = count;
    entry.Score = score;
    const QByteArrayList lines = Bytes(tavelin::ResultRecordText(entry, clock)).split('\n');
    // The colon and blank before the number make the match cover all of it: 5 would not pass for
    // -5.
    QVERIFY(lines[5].endsWith(": " + countText + '\r'));
    QVERIFY(lines[6].endsWith(": " + scoreText + '\r'));
}

void ResultsLogTest::dateAndTimeAreReadSeparately()
{
    // The first read gives the date before midnight, the second the time after it, so the record
    // pairs 11/14/23 with 00:00:01.
    ScriptedClock clock{kBeforeMidnight, kAfterMidnight};
    const QByteArrayList lines = Bytes(tavelin::ResultRecordText({}, clock)).split('\n');
    QCOMPARE(clock.reads(), 2);
    QVERIFY(lines[0].endsWith(": 11/14/23\r"));
    QVERIFY(lines[1].endsWith(": 00:00:01\r"));
}

void ResultsLogTest::appendKeepsTheLogsText()
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "earlier line without end\x1A");
    ScriptedClock clock{kBeforeMidnight};
    tavelin::AppendResultRecord(path, {}, clock);
    const QByteArray log = Bytes(dir.Read("log.txt"));
    // The record takes the place of the Ctrl-Z and starts right after the earlier text, with no
    // line end added.
    QVERIFY(log.startsWith("earlier line without end\xC4\xE0\xF2\xE0  : 11/14/23\r\n"));
    QVERIFY(log.endsWith(QByteArray(46, '-') + "\r\n"));
    // All eight come from the record; the earlier text had none.
    QCOMPARE(log.count("\r\n"), 8);
}

void ResultsLogTest::missingLogIsNotCreated()
{
    TempDir dir;
    ScriptedClock clock;
    QVERIFY_THROWS_EXCEPTION(tavelin::InOutError,
                             tavelin::AppendResultRecord(dir.File("log.txt"), {}, clock));
    // The failed append must not leave an empty log behind.
    QVERIFY(!QFile::exists(QString::fromStdString(dir.File("log.txt"))));
}

QTEST_GUILESS_MAIN(ResultsLogTest)
#include "shell_resultslog_test.moc"
