#pragma once

#include "folderpage.h"

#include <QFutureWatcher>
#include <QTimer>

#include <string>
#include <vector>

class QLabel;
class QTableWidget;

namespace tavelin::teacher {

struct ItemsOutcome;

// The statistics per question from the class folder's per-answer log, the table `tavelin-results
// --items` writes: each question with the tiers it was asked at, how often, the share right and
// its flags (a suspected wrong key among them), with its text and its key's from the bank. Read
// again when the log or tavelin.ini changes, on a worker thread, so that a large log does not
// stop the window. Without the log, the page says how to switch it on.
class QuestionsPage : public FolderPage {
    Q_OBJECT
public:
    // How often the status of the log and of tavelin.ini is asked; a test adds one line to the
    // log.
    static constexpr int kPollMilliseconds = 3000;

    enum Column {
        QuestionColumn,
        TiersColumn,
        AskedColumn,
        RightColumn,
        FlagsColumn,
        TextColumn,
        KeyColumn,
        BankColumn,
        ColumnCount
    };

    explicit QuestionsPage(QWidget *parent = nullptr);
    ~QuestionsPage() override;

    void ShowFolder(const ClassFolder *folder, ClassLog *log) override;

    QLabel *status() const { return m_status; }
    QTableWidget *table() const { return m_table; }
    // How many readings of the log (or findings that it is off) have been shown.
    int readingsShown() const { return m_readingsShown; }

signals:
    // The log's statistics, or the lack of the log, are shown.
    void statisticsShown();

private:
    void Poll();
    void StartReading();
    void ShowOutcome();

    QLabel *m_status = nullptr;
    QTableWidget *m_table = nullptr;
    QTimer m_poll;
    QFutureWatcher<ItemsOutcome> *m_reading = nullptr;
    std::string m_folder; // empty while no folder is open
    // The configuration file and the per-answer log it leads to, as the last reading found them
    // (the log's path is empty without a results log), with their status as it began.
    std::vector<std::string> m_watched;
    std::vector<std::string> m_stamps;
    int m_generation = 0;
    bool m_again = false;
    bool m_read = false;
    int m_readingsShown = 0;
};

} // namespace tavelin::teacher
