// How long the teacher's window takes to open a class folder with a large results log, and in
// how much memory: the window with its class page, the folder opened, timed until the whole log
// is read and shown. Run under /usr/bin/time -v for the memory (docs/performance.md):
//   classpage_bench FOLDER [--today DD.MM.YYYY] [--all]
// FOLDER holds a tavelin.ini naming the log (logfollower_bench generate writes a log); --today
// stands in for the clock, so that the day shown holds the log's tests; --all shows every date.
#include "classlog.h"
#include "classpage.h"
#include "teacherwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: classpage_bench FOLDER [--today DD.MM.YYYY] [--all]\n");
        return 2;
    }
    QDate today = QDate::currentDate();
    bool all = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--today") == 0 && i + 1 < argc)
            today = QDate::fromString(QString::fromLatin1(argv[++i]), "dd.MM.yyyy");
        else if (std::strcmp(argv[i], "--all") == 0)
            all = true;
    }
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath("settings.ini"), QSettings::IniFormat);

    QElapsedTimer timer;
    timer.start();
    tavelin::teacher::TeacherWindow window(settings);
    auto *page = new tavelin::teacher::ClassPage(window, [today] { return today; });
    window.AddPage(page, QStringLiteral("Class"));
    if (all)
        page->allDatesBox()->setChecked(true);
    window.show();
    window.OpenFolder(QString::fromLocal8Bit(argv[1]));
    tavelin::teacher::ClassLog *log = window.log();
    QObject::connect(log, &tavelin::teacher::ClassLog::caughtUpChanged, &app, [&] {
        // One more turn of the loop, so that the rows shown are painted.
        QTimer::singleShot(0, &app, [&] {
            std::printf("records %zu, rows shown %d, handed on %zu, %.2f s\n",
                        log->records().size(), page->model()->rowCount(),
                        window.shown().records.size(), timer.elapsed() / 1000.0);
            app.quit();
        });
    });
    return app.exec();
}
