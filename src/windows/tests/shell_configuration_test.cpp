/*
 * Checks ReadConfiguration and the path conversion on real files in a temporary folder. Each table
 * row gives the bytes of a tavelin.ini and the five paths, the number and the error code expected;
 * readsSixLines passes the bytes through ReadBytes and compares everything, also after an error.
 * The rows thus fix both how lines are split and how far reading gets: what was stored before the
 * failure stays, and what follows keeps its default.
 */
#include "configuration.h"
#include "ioerror.h"
#include "tempdir.h"

#include <QFile>
#include <QTest>

#include <optional>

using tavelin::BankFiles;
using tavelin::InOutError;
using tavelin::IoCode;
using tavelin::ProgramValues;
using tavelin::testsupport::TempDir;

namespace {

struct Read {
    ProgramValues values;
    BankFiles bank;
    std::optional<int> errorCode;
};

Read ReadBytes(const QByteArray &bytes)
{
    TempDir dir;
    Read read;
    const std::string path = dir.Write("tavelin.ini", bytes.toStdString());
    try {
        tavelin::ReadConfiguration(path, read.values, read.bank);
    } catch (const InOutError &e) {
        // Caught here rather than in the test, so that the values stored before the failure can
        // still be compared.
        read.errorCode = e.code();
    }
    return read;
}

QByteArray Bytes(const std::string &s)
{
    // fromStdString takes the string's length, so a NUL within a path is compared too.
    return QByteArray::fromStdString(s);
}

} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    void readsSixLines_data();
    void readsSixLines();
    void missingFile();
    void cyrillicPathsOpenTheirFiles();
};

void ConfigurationTest::readsSixLines_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArrayList>("paths"); // question file, answer list, log, gif, picture
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("error"); // 0: none

    const QByteArray z(1, '\x1A');
    QTest::newRow("six lines, blanks kept")
        << QByteArray("q.txt\r\n a.txt \r\nlog.txt  \r\n12\r\nanim.gif\r\npic.bmp\r\n")
        << QByteArrayList{"q.txt", " a.txt ", "log.txt  ", "anim.gif", "pic.bmp"} << 12 << 0;
    QTest::newRow("number then a word") << QByteArray("q\r\na\r\nl\r\n12 questions\r\ng\r\np")
                                        << QByteArrayList{"q", "a", "l", "g", "p"} << 12 << 0;
    QTest::newRow("hexadecimal") << QByteArray("q\r\na\r\nl\r\n$0A\r\ng\r\np\r\n")
                                 << QByteArrayList{"q", "a", "l", "g", "p"} << 10 << 0;
    // Blanks and tabs before the number are skipped, and a negative count is not refused at this
    // stage.
    QTest::newRow("leading blanks and tab") << QByteArray("q\r\na\r\nl\r\n \t-3\r\ng\r\np\r\n")
                                            << QByteArrayList{"q", "a", "l", "g", "p"} << -3 << 0;
    QTest::newRow("empty line 4 shifts the rest")
        << QByteArray("q\r\na\r\nl\r\n\r\n7\r\ng\r\np\r\n")
        << QByteArrayList{"q", "a", "l", "g", "p"} << 7 << 0;
    QTest::newRow("digits followed by letters")
        << QByteArray("q\r\na\r\nl\r\n12abc\r\ng\r\np\r\n") << QByteArrayList{"q", "a", "l", "", ""}
        << 0 << int(IoCode::InvalidNumericInput);
    // A line missing, empty or holding a NUL would otherwise be looked for as a file of no name,
    // or of a name cut short.
    QTest::newRow("three lines") << QByteArray("q\r\na\r\nl\r\n")
                                 << QByteArrayList{"q", "a", "l", "", ""} << 0
                                 << int(IoCode::InvalidNumericInput);
    QTest::newRow("five lines") << QByteArray("q\r\na\r\nl\r\n5\r\ng\r\n")
                                << QByteArrayList{"q", "a", "l", "g", ""} << 5
                                << int(IoCode::FileNotFound);
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{"", "", "", "", ""} << 0
                                << int(IoCode::FileNotFound);
    // Reading stops at the empty line: l and 5 are present in the file but not stored.
    QTest::newRow("empty second line")
        << QByteArray("q\r\n\r\nl\r\n5\r\ng\r\np\r\n") << QByteArrayList{"q", "", "", "", ""} << 0
        << int(IoCode::FileNotFound);
    // The length is passed because a plain C string would end at the NUL.
    QTest::newRow("NUL in line 1")
        << QByteArray("q\0x\r\na\r\nl\r\n5\r\ng\r\np\r\n", 19)
        << QByteArrayList{QByteArray("q\0x", 3), "", "", "", ""} << 0 << int(IoCode::FileNotFound);
    // The line ends at the CR byte, before its zero half, which leaves four bytes: the mark, q and
    // a NUL.
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFEq\0\r\0\n\0", 8)
        << QByteArrayList{QByteArray("\xFF\xFEq\0", 4), "", "", "", ""} << 0
        << int(IoCode::FileNotFound);
    QTest::newRow("lone LF is part of a path")
        << QByteArray("q\nx\r\na\r\nl\r\n1\r\ng\r\np\r\n")
        << QByteArrayList{"q\nx", "a", "l", "g", "p"} << 1 << 0;
    QTest::newRow("CR alone ends a line")
        << QByteArray("q\ra\rl\r5\rg\rp") << QByteArrayList{"q", "a", "l", "g", "p"} << 5 << 0;
    QTest::newRow("Ctrl-Z ends the text")
        << QByteArray("q\r\na\r\nl\r\n4\r\ng" + z + "x\r\np\r\n")
        << QByteArrayList{"q", "a", "l", "g", ""} << 4 << int(IoCode::FileNotFound);
    QTest::newRow("lines after the sixth are not read")
        << QByteArray("q\r\na\r\nl\r\n2\r\ng\r\np\r\nmore\r\n")
        << QByteArrayList{"q", "a", "l", "g", "p"} << 2 << 0;
    // One more than 2147483647, the largest 32-bit signed value.
    QTest::newRow("out of 32-bit range")
        << QByteArray("q\r\na\r\nl\r\n2147483648\r\ng\r\np\r\n")
        << QByteArrayList{"q", "a", "l", "", ""} << 0 << int(IoCode::InvalidNumericInput);
}

void ConfigurationTest::readsSixLines()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArrayList, paths);
    QFETCH(int, count);
    QFETCH(int, error);

    const Read read = ReadBytes(ini);
    QCOMPARE(read.errorCode.value_or(0), error);
    QCOMPARE(Bytes(read.bank.QuestionFile), paths[0]);
    QCOMPARE(Bytes(read.bank.AnswerListFile), paths[1]);
    QCOMPARE(Bytes(read.values.ResultFile), paths[2]);
    QCOMPARE(read.values.QuestionCount, count);
    QCOMPARE(Bytes(read.values.AnimationFile), paths[3]);
    QCOMPARE(Bytes(read.values.PictureFile), paths[4]);
}

void ConfigurationTest::missingFile()
{
    TempDir dir;
    ProgramValues values;
    BankFiles bank;
    try {
        tavelin::ReadConfiguration(dir.File("tavelin.ini"), values, bank);
        QFAIL("no error");
    } catch (const InOutError &e) {
        QCOMPARE(e.code(), int(IoCode::FileNotFound));
    }
    QVERIFY(values.ResultFile.empty());
}

void ConfigurationTest::cyrillicPathsOpenTheirFiles()
{
    // "Вопросы.txt" in Windows-1251, as a teacher's configuration file holds it.
    const std::string cp1251 = "\xC2\xEE\xEF\xF0\xEE\xF1\xFB.txt";
    TempDir dir;
    const std::string written = dir.Write("Вопросы.txt", "content");
    // FileSystemPath turns the Windows-1251 bytes into UTF-8, here 0xC2 into the two bytes of В,
    // which gives the name the file was written under.
    QCOMPARE(tavelin::FileSystemPath(dir.path() + "/" + cp1251), written);
    QVERIFY(QFile::exists(tavelin::FileSystemPathString(dir.path() + "/" + cp1251)));
    QCOMPARE(tavelin::FileSystemPathString(cp1251), QStringLiteral("Вопросы.txt"));
    // ASCII bytes are the same in both encodings, so such a path comes back unchanged.
    QCOMPARE(tavelin::FileSystemPath("plain/ascii name.gif"), std::string("plain/ascii name.gif"));
}

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "shell_configuration_test.moc"
