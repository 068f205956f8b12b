#pragma once

#include "classtestsmodel.h"
#include "folderpage.h"
#include "marks.h"

#include <QDate>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace tavelin {
class MessageBoxes;
}

namespace tavelin::teacher {

class TeacherWindow;

// The class live: the tests of the class folder's results log for the dates chosen (today
// unless told otherwise), newest first, with each score's share of the best possible one and its
// mark, updated as the pupils finish. Whatever it shows it hands to the window (SetShown) for the
// chart, the exports and the printed page. The marks' thresholds are the folder's marks file,
// set from here and read again whenever the file changes.
class ClassPage : public FolderPage {
    Q_OBJECT
public:
    // Today's date, asked whenever the page needs it; the system's clock unless given.
    using Today = std::function<QDate()>;

    // `boxes` shows the marks dialog's errors (the standard boxes when nullptr).
    explicit ClassPage(TeacherWindow &window, Today today = {}, MessageBoxes *boxes = nullptr);
    ~ClassPage() override;

    void ShowFolder(const ClassFolder *folder, ClassLog *log) override;

    ClassTestsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QPushButton *todayButton() const { return m_todayButton; }
    QCheckBox *allDatesBox() const { return m_allDates; }
    QPushButton *marksButton() const { return m_marksButton; }
    QLabel *problemLabel() const { return m_problem; }
    QListWidget *notesList() const { return m_notes; }
    QLabel *finishedLabel() const { return m_finished; }
    // The dates shown as the page words them ("15.12.2026", "15.12.2026 - 16.12.2026").
    QString datesText() const;

    // Shows today's tests only.
    void ShowToday();
    // Opens the marks dialog.
    void EditMarks();
    // Reads the marks file again when it changed since it was last read (the timer asks this).
    void CheckMarksFile();

private:
    struct FileStamp {
        bool exists = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        std::int64_t changed = 0;
        bool operator==(const FileStamp &) const = default;
    };

    void BuildControls();
    void ReadMarksFile();
    FileStamp MarksStamp() const;
    void DatesChosen();
    void RecordsAdded(std::size_t first);
    void Restarted();
    void LogNotesAdded();
    void ShowOwnNotes();
    void FitNotes();
    void ShowProblem();
    void ShowFinished();
    // Hands what is shown to the window; waits until the log's first reading is done.
    void Publish();

    TeacherWindow &m_window;
    Today m_today;
    std::unique_ptr<MessageBoxes> m_ownBoxes;
    MessageBoxes *m_boxes = nullptr;

    ClassTestsModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QPushButton *m_todayButton = nullptr;
    QCheckBox *m_allDates = nullptr;
    QPushButton *m_marksButton = nullptr;
    QLabel *m_problem = nullptr;
    QListWidget *m_notes = nullptr;
    QLabel *m_finished = nullptr;

    const ClassFolder *m_folder = nullptr;
    ClassLog *m_log = nullptr;
    tools::MarksFile m_marks;
    std::optional<FileStamp> m_marksStamp;
    QTimer m_marksTimer;
    // While the dates are today's alone, they move on with the clock (a window open overnight).
    bool m_followToday = true;
    QDate m_shownToday;
    bool m_settingDates = false;
    int m_ownNotes = 0;         // the page's own notes at the top of the list
    std::size_t m_logNotes = 0; // the log's notes listed below them
};

} // namespace tavelin::teacher
