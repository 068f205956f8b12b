/*
 * Keeps one class folder and its log open and lends both to the pages as plain pointers. The file
 * dialog, the recent entries and callers from outside all come through OpenFolder, which takes the
 * old pointers back from the pages before it replaces what they point to. The recent list lives in
 * the settings alone, and the menu is rebuilt from it. The records shown are shared state that
 * SetShown replaces and announces by a signal.
 */
#include "teacherwindow.h"

#include "classlog.h"
#include "folderpage.h"
#include "translation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace tavelin::teacher {

namespace {

using i18n::Tr;

constexpr const char *kRecentKey = "recentFolders";

// A text of the catalogue, in the reader's language, for a widget.
QString Qs(const char *translated)
{
    return QString::fromUtf8(translated);
}

} // namespace

TeacherWindow::TeacherWindow(QSettings &settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings)
{
    setWindowTitle(Qs(Tr("Tavelin: teacher")));
    m_pages = new QTabWidget(this);
    m_pages->setAccessibleName(Qs(Tr("Views of the class folder")));
    setCentralWidget(m_pages);

    m_fileMenu = menuBar()->addMenu(Qs(Tr("&File")));
    QAction *open = m_fileMenu->addAction(Qs(Tr("&Open class folder...")));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &TeacherWindow::ChooseFolder);
    m_recentMenu = m_fileMenu->addMenu(Qs(Tr("&Recent folders")));
    FillRecentMenu();
    m_fileMenu->addSeparator();
    QAction *quit = m_fileMenu->addAction(Qs(Tr("&Quit")));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    resize(1000, 700);
}

// The members are destroyed before the QMainWindow base deletes its child widgets, so without this
// loop the pages would outlive the folder and the log they point to.
TeacherWindow::~TeacherWindow()
{
    // The pages let go of the folder before it goes.
    for (FolderPage *page : m_folderPages)
        page->ShowFolder(nullptr, nullptr);
}

void TeacherWindow::AddPage(FolderPage *page, const QString &title)
{
    // The tab widget becomes the page's parent and deletes it; m_folderPages only borrows the
    // pointer.
    m_pages->addTab(page, title);
    m_folderPages.push_back(page);
    // A page added after a folder was opened gets it at once; one added before gets two nulls and
    // waits for OpenFolder.
    page->ShowFolder(m_folder.get(), m_log.get());
}

void TeacherWindow::OpenFolder(const QString &folder)
{
    for (FolderPage *page : m_folderPages)
        page->ShowFolder(nullptr, nullptr);
    // Nothing may name the records of the log that goes.
    SetShown({});
    m_log.reset();
    m_folder = std::make_unique<ClassFolder>(OpenClassFolder(folder.toStdString()));
    m_log = std::make_unique<ClassLog>(m_folder->ResultsLogPath());
    const QString name = QString::fromStdString(m_folder->DisplayName());
    setWindowTitle(
        QString::fromStdString(i18n::Format(Tr("%1 - Tavelin: teacher"), name.toStdString())));
    // The path stored is the one ClassFolder holds, not the argument as it was given.
    Remember(QString::fromStdString(m_folder->folder));
    for (FolderPage *page : m_folderPages)
        page->ShowFolder(m_folder.get(), m_log.get());
    // Sent last, so a listener finds folder(), log() and the pages already on the new folder.
    emit folderOpened();
}

void TeacherWindow::SetShown(ShownRecords shown)
{
    // The signal goes out even when the new records equal the old ones.
    m_shown = std::move(shown);
    emit shownChanged();
}

QStringList TeacherWindow::RecentFolders() const
{
    return m_settings.value(kRecentKey).toStringList();
}

void TeacherWindow::ChooseFolder()
{
    const QString start = m_folder ? QString::fromStdString(m_folder->folder) : QDir::homePath();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, Qs(Tr("Open class folder")), start);
    // A cancelled dialog gives an empty string, and the open folder stays.
    if (!chosen.isEmpty())
        OpenFolder(chosen);
}

void TeacherWindow::Remember(const QString &folder)
{
    QStringList recent = RecentFolders();
    // Removing before prepending moves a known folder to the front without a duplicate: A, B, C
    // with C opened becomes C, A, B.
    recent.removeAll(folder);
    recent.prepend(folder);
    while (recent.size() > kRecentFolders)
        recent.removeLast();
    m_settings.setValue(kRecentKey, recent);
    FillRecentMenu();
}

void TeacherWindow::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = RecentFolders();
    for (int i = 0; i < recent.size(); ++i) {
        // A number to reach it from the keyboard; the path as it is, ampersands kept.
        QString label = recent[i];
        label.replace('&', "&&");
        // Only the digits 1 to 9 can be a one-key mnemonic. The first entry for /a&b reads "&1
        // /a&&b".
        if (i < 9)
            label = QStringLiteral("&%1 %2").arg(i + 1).arg(label);
        QAction *action = m_recentMenu->addAction(label);
        // The action needs its own copy of the plain path: the label has been altered and the list
        // ends with this method.
        const QString folder = recent[i];
        connect(action, &QAction::triggered, this, [this, folder] { OpenFolder(folder); });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}

} // namespace tavelin::teacher
