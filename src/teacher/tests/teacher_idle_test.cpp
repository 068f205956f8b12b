// The teacher's window left open on a class folder during a lesson in which nobody finishes a
// test: the real tavelin-teacher, following a results log of a school year, costs under 1 % of
// a core, and still reads a record the moment one comes.
#include "resultrecord.h"
#include "tempdir.h"

#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

using tavelin::testsupport::TempDir;

namespace {

// How long the window is watched; the bound is on the share of this time.
int IdleSeconds()
{
    const QByteArray given = qgetenv("TAVELIN_IDLE_SECONDS");
    return given.isEmpty() ? 60 : given.toInt();
}

// The CPU time (user and system) the process has used so far, in seconds.
std::optional<double> CpuSeconds(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return {};
    // The fields after the command, which is in parentheses and may hold blanks: the state is
    // field 3, utime 14 and stime 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            utime = std::stoll(field);
        if (number == 15)
            stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// What the process has read through read(2) and its kind so far, in bytes.
std::optional<std::uint64_t> BytesRead(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return {};
}

tavelin::ResultRecord Record(int i)
{
    tavelin::ResultRecord record;
    record.Date = "15.12.2026";
    record.Time = "10:" + std::to_string(10 + i % 50) + ":00";
    record.Name = "Pupil " + std::to_string(i);
    record.ClassBand = "8-9";
    record.ThirdField = "7A";
    record.QuestionCount = 10;
    record.Score = i % 20;
    return record;
}

} // namespace

class TeacherIdleTest : public QObject {
    Q_OBJECT
private slots:
    void idleWhileFollowingTheLog();
};

void TeacherIdleTest::idleWhileFollowingTheLog()
{
    // A class folder with the demo bank and a year's tests: 3,000 records.
    TempDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "7A";
    std::filesystem::copy(TAVELIN_DEMO_DIR, folder, std::filesystem::copy_options::recursive);
    const std::string log = (folder / "results.txt").string();
    {
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 3000; ++i)
            out << tavelin::ResultRecordLines(Record(i));
    }

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(dir.path()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("config")));
    // Offscreen unless a platform is named (QT_QPA_PLATFORM=xcb on a display, to measure there).
    if (!environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(TAVELIN_TEACHER_PROGRAM, {QString::fromStdString(folder.string())});
    QVERIFY2(window.waitForStarted(10000), qPrintable(window.errorString()));
    const qint64 pid = window.processId();

    // The start and the first reading of the log are done once the window has used no CPU time
    // for a second; a loaded machine may take a while.
    std::optional<double> before = CpuSeconds(pid);
    // (QProcess learns that its child ended only while waiting on it, not while this thread
    // sleeps: the waits below are how the test sees a window that ended.)
    for (int second = 0; second < 30; ++second) {
        QVERIFY2(!window.waitForFinished(1000), "the window ended at its start");
        const std::optional<double> now = CpuSeconds(pid);
        QVERIFY(now && before);
        if (*now - *before < 0.015)
            break;
        before = now;
    }

    const int seconds = IdleSeconds();
    const std::optional<double> cpuBegan = CpuSeconds(pid);
    const auto began = std::chrono::steady_clock::now();
    QVERIFY2(!window.waitForFinished(seconds * 1000), "the window ended while idle");
    const std::optional<double> cpuEnded = CpuSeconds(pid);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    QVERIFY(cpuBegan && cpuEnded);
    const double share = (*cpuEnded - *cpuBegan) / elapsed;
    qInfo("idle for %.1f s: %.3f s of CPU time, %.3f %% of a core", elapsed, *cpuEnded - *cpuBegan,
          share * 100);
    QVERIFY2(share < 0.01, qPrintable(QString("%1 % of a core").arg(share * 100)));

    // It was following all the while: a record appended now is read, which shows in the bytes
    // the window reads (an unchanged log's poll reads none).
    const std::optional<std::uint64_t> readBefore = BytesRead(pid);
    QVERIFY(readBefore);
    tavelin::SystemClock clock;
    tavelin::WriteResultRecord(log, dir.File("pending.log"), Record(3000), clock);
    const std::size_t recordSize = tavelin::ResultRecordLines(Record(3000)).size();
    QTRY_VERIFY_WITH_TIMEOUT(BytesRead(pid).value_or(0) >= *readBefore + recordSize, 10000);

    window.terminate();
    QVERIFY(window.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TeacherIdleTest)
#include "teacher_idle_test.moc"
