#pragma once

#include "classfolder.h"
#include "shownrecords.h"

#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <vector>

class QMenu;
class QTabWidget;

namespace tavelin::teacher {

class ClassLog;
class FolderPage;

// The teacher's window: a class folder opened (from the menu, the recent folders or the command
// line) and shown page by page: its check, the class live, the chart, the questions.
class TeacherWindow : public QMainWindow {
    Q_OBJECT
public:
    // How many folders the menu remembers.
    static constexpr int kRecentFolders = 8;

    // `settings` keeps the recent folders; the window does not own it.
    explicit TeacherWindow(QSettings &settings, QWidget *parent = nullptr);
    ~TeacherWindow() override;

    // Adds a page; the window owns it.
    void AddPage(FolderPage *page, const QString &title);
    // Opens a class folder and shows it on every page; remembered among the recent ones.
    void OpenFolder(const QString &folder);

    const ClassFolder *folder() const { return m_folder.get(); }
    ClassLog *log() const { return m_log.get(); }
    QStringList RecentFolders() const;
    QMenu *fileMenu() const { return m_fileMenu; }
    QTabWidget *pages() const { return m_pages; }

    // The tests the class page shows now; it sets them whenever they change.
    const ShownRecords &shown() const { return m_shown; }
    void SetShown(ShownRecords shown);

signals:
    void folderOpened();
    void shownChanged();

private:
    void ChooseFolder();
    void Remember(const QString &folder);
    void FillRecentMenu();

    QSettings &m_settings;
    QTabWidget *m_pages = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    std::vector<FolderPage *> m_folderPages;
    std::unique_ptr<ClassFolder> m_folder;
    std::unique_ptr<ClassLog> m_log;
    ShownRecords m_shown;
};

} // namespace tavelin::teacher
