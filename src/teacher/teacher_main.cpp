// tavelin-teacher: the teacher's window.
#include "bankpage.h"
#include "chartpage.h"
#include "checkpage.h"
#include "classpage.h"
#include "exportactions.h"
#include "qtoptions.h"
#include "questionspage.h"
#include "teacherhelp.h"
#include "teachericon.h"
#include "teacherwindow.h"
#include "translation.h"
#include "workbooktools.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tavelin::i18n::N_;
using tavelin::i18n::Tr;

struct CommandLine {
    // A class folder to open, or a bank's questions to show (decided by what it is).
    std::optional<std::string> folder;
    std::optional<int> exitStatus; // the program is not to start
};

// Read before any window exists, so that --help and a refusal work without a display. Qt's own
// options ("-platform offscreen") are stepped over; QApplication takes them.
CommandLine ReadCommandLine(int argc, char *argv[])
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            const std::string help = tavelin::i18n::RenderHelp(tavelin::teacher::TeacherHelp());
            std::fwrite(help.data(), 1, help.size(), stdout);
            line.exitStatus = 0;
            return line;
        }
        if (arg == "--version") {
            std::printf("tavelin-teacher %s\n", TAVELIN_VERSION);
            line.exitStatus = 0;
            return line;
        }
        // TRANSLATORS: %1 is what was typed on the command line, as it was typed.
        const char *problem = N_("tavelin-teacher: unexpected argument '%1'");
        if (arg.starts_with('-')) {
            const tavelin::QtOption qt = tavelin::ReadQtOption(argc, argv, i);
            if (qt == tavelin::QtOption::Taken)
                continue;
            problem = qt == tavelin::QtOption::MissingValue
                          // TRANSLATORS: %1 is one of Qt's options, such as -platform.
                          ? N_("tavelin-teacher: no value after '%1'")
                          : N_("tavelin-teacher: unknown option '%1'");
        } else if (!line.folder) {
            line.folder = std::string(arg);
            continue;
        }
        const std::string message = tavelin::i18n::Format(Tr(problem), argv[i]) + '\n' +
                                    Tr("Try 'tavelin-teacher --help'.") + '\n';
        std::fputs(message.c_str(), stderr);
        line.exitStatus = 2;
        return line;
    }
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    tavelin::i18n::StartTranslations();
    // The bank page reads the questions' workbook itself, as tavelin-bank does.
    tavelin::workbook::UseWorkbooksInTools();
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.exitStatus)
        return *line.exitStatus;
    QApplication app(argc, argv);
    // QApplication takes every category of the environment's locale; the tools' library
    // writes its numbers (shares in the pages and tables) with a point whatever the language.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("Tavelin");
    QApplication::setApplicationName("tavelin-teacher");
    QApplication::setDesktopFileName("org.tavelin.Teacher");
    QApplication::setWindowIcon(tavelin::teacher::TeacherIcon());

    QSettings settings;
    tavelin::teacher::TeacherWindow window(settings);
    window.AddPage(new tavelin::teacher::CheckPage, QString::fromUtf8(tavelin::i18n::Tr("Check")));
    auto *classPage = new tavelin::teacher::ClassPage(window);
    window.AddPage(classPage, QString::fromUtf8(Tr("Class")));
    auto *bankPage = new tavelin::teacher::BankPage;
    window.AddPage(bankPage, QString::fromUtf8(Tr("Questions and answers")));
    // Beside the folder's own entries, before the separator that keeps Quit apart.
    auto *openQuestions = new QAction(QString::fromUtf8(Tr("Open &questions...")), &window);
    QAction *before = nullptr;
    for (QAction *action : window.fileMenu()->actions()) {
        if (action->isSeparator()) {
            before = action;
            break;
        }
    }
    window.fileMenu()->insertAction(before, openQuestions);
    QObject::connect(openQuestions, &QAction::triggered, bankPage, [&window, bankPage] {
        window.pages()->setCurrentWidget(bankPage);
        bankPage->ChooseSource();
    });
    window.AddPage(new tavelin::teacher::ChartPage(window),
                   QString::fromUtf8(tavelin::i18n::Tr("Chart")));
    window.AddPage(new tavelin::teacher::QuestionsPage,
                   QString::fromUtf8(tavelin::i18n::Tr("Question statistics")));
    tavelin::teacher::ExportActions exports(window);
    // The class live is what the window is open for during a lesson; the check is a page away.
    window.pages()->setCurrentWidget(classPage);
    const QString given = line.folder ? QString::fromLocal8Bit(line.folder->c_str()) : QString();
    if (line.folder && QFileInfo(given).isFile()) {
        // A bank's questions: shown beside the class folder used last, which they are saved to.
        bankPage->OpenSource(given);
        window.pages()->setCurrentWidget(bankPage);
        if (const QStringList recent = window.RecentFolders(); !recent.isEmpty())
            window.OpenFolder(recent.first());
    } else if (line.folder) {
        window.OpenFolder(given);
    } else if (const QStringList recent = window.RecentFolders(); !recent.isEmpty()) {
        window.OpenFolder(recent.first());
    }
    window.show();
    return app.exec();
}
