#pragma once

#include "banktable.h"
#include "folderpage.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QTemporaryDir;

namespace tavelin::teacher {

// The questions and answers of a bank as the teacher writes them, in a spreadsheet or a text
// file: each question with its section, its answer number and the answer's text beside it, so
// that a key moved by one shows at a glance, and every mistake the packing would refuse marked
// on its row with its fix. The source is read again whenever it is saved (a spreadsheet saves
// by replacing the file; a network share gives no notification, so its status is polled too),
// and from it the class folder's bank is packed, as `tavelin-bank pack` packs it. With no source
// opened, the bank the class folder holds is shown.
class BankPage : public FolderPage {
    Q_OBJECT
public:
    static constexpr int kPollMilliseconds = 2000;
    static constexpr int kSettleMilliseconds = 300;

    explicit BankPage(QWidget *parent = nullptr);
    ~BankPage() override;

    void ShowFolder(const ClassFolder *folder, ClassLog *log) override;

    // Shows the bank source at `path` (a workbook, a CSV/TSV or text file) and follows it.
    void OpenSource(const QString &path);
    // Asks for a source with a file dialog.
    void ChooseSource();
    // Takes the answers from their own source (one a line, as `tavelin-bank answers` reads it)
    // instead of the class folder's answer list; Save then writes the answer list too.
    void OpenAnswers(const QString &path);
    void ChooseAnswers();

    // Writes the question file packed from the source to the name the class folder's
    // tavelin.ini gives, replacing it whole, and the answer list from the answers' source, when
    // one is open, as `tavelin-bank answers` writes it. False, with the reason in `message`, when
    // the source has problems, is not read yet or no class folder is open.
    bool Save(QString &message);

    // Prepares a folder in which the pupils' program runs the bank as it reads now: the packed
    // question file, the class folder's answer list, its tavelin.ini with an empty results log,
    // and its animation and picture when there. False, with the reason, as for Save.
    bool PrepareTrial(QTemporaryDir &scratch, QString &message) const;
    // Starts the pupils' program on the bank in a scratch folder kept while it runs.
    void Try();

    BankTableModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    QLabel *status() const { return m_status; }
    QListWidget *answers() const { return m_answers; }
    QPushButton *saveButton() const { return m_save; }
    // The workbook's sheets, shown when it has more than one; the one chosen is read.
    QComboBox *sheetChoice() const { return m_sheet; }
    int readingsShown() const { return m_readingsShown; }

signals:
    // A reading of the source (or of the folder's bank) is shown.
    void shown();

private:
    void ScheduleRead();
    void StartRead();
    void ShowReading();
    void Poll();
    void Watch();
    void ShowSheets();
    void SetStatus(const QString &text);

    QLabel *m_sourceLabel = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_status = nullptr;
    QTableView *m_table = nullptr;
    BankTableModel *m_model = nullptr;
    QListWidget *m_answers = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_try = nullptr;
    QLabel *m_sheetLabel = nullptr;
    QComboBox *m_sheet = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
    QFutureWatcher<BankReading> *m_running = nullptr;
    std::string m_source;         // empty while the folder's own bank is shown
    std::size_t m_sheetIndex = 0; // of the source's workbook, kept while it stays open
    std::string m_answersSource;  // empty: the class folder's answer list
    std::string m_folder;
    std::string m_folderProblem; // why the open folder's tavelin.ini cannot be read
    std::string m_questionFile;
    std::string m_answerList;
    std::string m_iniPath;
    std::string m_animation;
    std::string m_picture;
    int m_generation = 0;
    bool m_again = false;
    int m_readingsShown = 0;
    std::shared_ptr<BankReading> m_reading; // the one shown
};

} // namespace tavelin::teacher
