// A pupil's record in the teacher's table within 2 s of the end of the test: another process
// appends records to the class's results log as the program does (log_appender), and the window
// notes when each one's row is in the table's model. Median over 20 appends.
//
// The folders come from TAVELIN_LATENCY_FOLDER (the class folder the window opens) and
// TAVELIN_LATENCY_WRITE_FOLDER (the same folder as the appending computer reaches it, another
// mount of a network share); by default a class folder made for the run, on the local disk.
#include "classlog.h"
#include "classpage.h"
#include "classtestsmodel.h"
#include "teacherwindow.h"
#include "tempdir.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using tavelin::teacher::ClassPage;
using tavelin::teacher::ClassTestsModel;
using tavelin::teacher::TeacherWindow;
using tavelin::testsupport::TempDir;

namespace {

constexpr int kAppends = 20;

long long Nanoseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace

class TeacherLatencyTest : public QObject {
    Q_OBJECT
private slots:
    void newRecordShownWithinTwoSeconds();
};

void TeacherLatencyTest::newRecordShownWithinTwoSeconds()
{
    TempDir dir;
    std::string folder = qEnvironmentVariable("TAVELIN_LATENCY_FOLDER").toStdString();
    std::string writeFolder = qEnvironmentVariable("TAVELIN_LATENCY_WRITE_FOLDER").toStdString();
    if (folder.empty()) {
        folder = dir.File("7A");
        std::filesystem::copy(TAVELIN_DEMO_DIR, folder, std::filesystem::copy_options::recursive);
        std::ofstream(folder + "/results.txt", std::ios::binary);
    }
    if (writeFolder.empty())
        writeFolder = folder;

    // The window as tavelin-teacher makes it, every date shown: a record written just before
    // midnight is shown just after it too.
    QSettings settings(QString::fromStdString(dir.File("teacher.ini")), QSettings::IniFormat);
    TeacherWindow window(settings);
    auto *page = new ClassPage(window);
    window.AddPage(page, "Class");
    window.show();
    window.OpenFolder(QString::fromStdString(folder));
    page->allDatesBox()->setChecked(true);
    QTRY_VERIFY(window.log() && window.log()->caughtUp());
    ClassTestsModel *model = page->model();
    const int nameColumn = ClassTestsModel::NameColumn;

    // The window's side: when each appended record's row is first in the model.
    std::map<QString, long long> shown;
    const auto look = [&] {
        const long long now = Nanoseconds();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->index(row, nameColumn).data().toString();
            if (name.startsWith("Appended "))
                shown.try_emplace(name, now);
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, look);
    connect(model, &QAbstractItemModel::modelReset, this, look);
    connect(model, &QAbstractItemModel::layoutChanged, this, look);
    connect(model, &QAbstractItemModel::dataChanged, this, look);

    // The pupils' side: when each write began and returned.
    std::map<QString, std::pair<long long, long long>> appended;
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&appender, &QProcess::readyReadStandardOutput, this, [&] {
        while (appender.canReadLine()) {
            const QStringList fields = QString::fromUtf8(appender.readLine()).trimmed().split('\t');
            if (fields.size() == 3)
                appended[fields[0]] = {fields[1].toLongLong(), fields[2].toLongLong()};
        }
    });
    appender.start(TAVELIN_LOG_APPENDER, {QString::fromStdString(writeFolder + "/results.txt"),
                                          QString::fromStdString(dir.File("pending.log")),
                                          QString::number(kAppends), "500"});
    QVERIFY2(appender.waitForStarted(), qPrintable(appender.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(appender.state() == QProcess::NotRunning, 60000);
    QCOMPARE(appender.exitCode(), 0);
    QCOMPARE(int(appended.size()), kAppends);
    QTRY_COMPARE_WITH_TIMEOUT(int(shown.size()), kAppends, 10000);

    std::vector<double> latencies;
    std::vector<double> writes;
    for (const auto &[name, times] : appended) {
        QVERIFY2(shown.count(name), qPrintable(name));
        latencies.push_back(double(shown[name] - times.first) / 1e6);
        writes.push_back(double(times.second - times.first) / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(writes.begin(), writes.end());
    const double median = (latencies[kAppends / 2 - 1] + latencies[kAppends / 2]) / 2;
    QString all;
    for (double latency : latencies)
        all += QString::number(latency, 'f', 0) + ' ';
    qInfo("from the write's start to the row, ms: %s", qPrintable(all));
    qInfo("median %.0f ms, largest %.0f ms; the write itself: median %.1f ms, largest %.1f ms",
          median, latencies.back(), (writes[kAppends / 2 - 1] + writes[kAppends / 2]) / 2,
          writes.back());
    QVERIFY2(median < 2000, qPrintable(QString("median %1 ms").arg(median)));
}

QTEST_MAIN(TeacherLatencyTest)
#include "teacher_latency_test.moc"
