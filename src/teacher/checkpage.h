#pragma once

#include "folderpage.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>

#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace tavelin::teacher {

struct CheckOutcome;

// The class folder's check before the lesson, the same check as `tavelin-bank check-config`: a
// row per finding with its fix, and a line that says whether the pupils can come. Checked again
// whenever a file of the folder changes: change notification where the file system gives it,
// and a poll of the files' status for a network share, which gives none. A burst of changes
// (an editor saving, a copy of several files) makes one check, run away from the window's
// thread so that a large bank does not stop the window.
class CheckPage : public FolderPage {
    Q_OBJECT
public:
    // How often the files' status is asked.
    static constexpr int kPollMilliseconds = 2000;
    // How long the folder must stay still before it is checked again.
    static constexpr int kSettleMilliseconds = 300;

    explicit CheckPage(QWidget *parent = nullptr);
    ~CheckPage() override;

    void ShowFolder(const ClassFolder *folder, ClassLog *log) override;

    QTreeWidget *findings() const { return m_findings; }
    QLabel *summary() const { return m_summary; }
    // How many checks have been shown since the page was made.
    int checksShown() const { return m_checksShown; }

signals:
    // A check's findings are shown.
    void checked();

private:
    void ScheduleCheck();
    void StartCheck();
    void ShowOutcome();
    void Poll();
    void Watch(const std::vector<std::string> &paths);

    QLabel *m_folderLabel = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_findings = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
    QFutureWatcher<CheckOutcome> *m_running = nullptr;
    std::string m_folder; // empty while no folder is open
    // Bumped with each folder shown, so that a check of the one before is dropped.
    int m_generation = 0;
    bool m_again = false; // something changed while a check ran
    int m_checksShown = 0;
    std::vector<std::string> m_watched;
    // The status of each watched file when the last check began (FileStamps).
    std::vector<std::string> m_stamps;
};

} // namespace tavelin::teacher
