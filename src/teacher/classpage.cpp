/*
 * Shows the tests of one results log in a table, limited to a range of dates, with notes, a
 * problem line and a count around it. ShowFolder binds the page to a folder and its log; from then
 * on the log's signals bring in records and a timer watches the marks file and the change of day.
 * Each change goes to the model first, then to the labels that read the model, and last through
 * Publish to the window. The flag m_settingDates keeps the page's own changes to the date controls
 * from being taken for the user's.
 */
#include "classpage.h"

#include "classfolder.h"
#include "classlog.h"
#include "focusstyle.h"
#include "marksdialog.h"
#include "messageboxes.h"
#include "teacherwindow.h"
#include "translation.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

QString Ui(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The dates as the page and its titles write them.
constexpr const char *kDateFormat = "dd.MM.yyyy";

// Counts days from 1 January 1970, so 2 January 1970 is 1 and earlier dates are negative. The
// model compares these numbers with those of the records, so both must count from the same day.
std::int32_t DayNumber(const QDate &date)
{
    return static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(date));
}

// How tall the list of notes grows before it scrolls, in notes.
constexpr int kNoteLines = 5;

} // namespace

ClassPage::ClassPage(TeacherWindow &window, Today today, MessageBoxes *boxes)
    : m_window(window), m_today(today ? std::move(today) : [] { return QDate::currentDate(); }),
      m_boxes(boxes)
{
    // The caller's boxes are only borrowed; without any, the page makes its own and keeps them in
    // m_ownBoxes for as long as it lives.
    if (!m_boxes) {
        m_ownBoxes = std::make_unique<StandardMessageBoxes>();
        m_boxes = m_ownBoxes.get();
    }
    UseVisibleFocus();
    BuildControls();
    // Needs the model and the date controls, so it follows BuildControls. No folder is set yet, so
    // the Publish at its end hands nothing to the window.
    ShowToday();

    // The marks file is looked at as often as the log: a threshold changed in another window
    // or on another computer shows within the same second.
    m_marksTimer.setInterval(ClassLog::kPollMilliseconds);
    m_marksTimer.setTimerType(Qt::CoarseTimer);
    // The timer is only set up here; ShowFolder starts it when there is a folder and stops it when
    // there is none.
    connect(&m_marksTimer, &QTimer::timeout, this, &ClassPage::CheckMarksFile);
}

// Defined here because the header only declares MessageBoxes, and destroying m_ownBoxes needs the
// whole type.
ClassPage::~ClassPage() = default;

void ClassPage::BuildControls()
{
    m_model = new ClassTestsModel(this);

    // The controls are made in the order Tab visits them: the focus chain follows the order
    // of making, also when the page is moved into the window's tabs. The table comes first.
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setAccessibleName(Ui(Tr("Tests of the class")));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Tab leaves the table for the dates; the arrows move within it.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    // Rows of one height, so that a log of a million tests scrolls without measuring any.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // The name takes what the other columns leave, so that every column stays in view.
    m_table->horizontalHeader()->setSectionResizeMode(ClassTestsModel::NameColumn,
                                                      QHeaderView::Stretch);
    const QFontMetrics metrics = m_table->fontMetrics();
    for (int column = 0; column < ClassTestsModel::kColumns; ++column) {
        QString sample = ClassTestsModel::ColumnTitle(column);
        if (column == ClassTestsModel::DateColumn)
            sample = QStringLiteral("00.00.0000");
        else if (column == ClassTestsModel::TimeColumn)
            sample = QStringLiteral("00:00:00");
        else if (column == ClassTestsModel::ClassColumn)
            sample = QStringLiteral("11А (2)");
        else if (column == ClassTestsModel::NameColumn)
            sample = QStringLiteral("Константинопольская Александра");
        else if (column == ClassTestsModel::RepeatColumn)
            sample += QStringLiteral("00");
        // The wider of the sample and the title decides, plus 24 pixels of room, so a long
        // translated title is not cut by a short sample.
        m_table->setColumnWidth(
            column, std::max(metrics.horizontalAdvance(sample),
                             metrics.horizontalAdvance(ClassTestsModel::ColumnTitle(column))) +
                        24);
    }

    auto *dates = new QHBoxLayout;
    auto *fromLabel = new QLabel(Ui(Tr("&From:")), this);
    m_from = new QDateEdit(this);
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(Ui(Tr("&To:")), this);
    m_to = new QDateEdit(this);
    toLabel->setBuddy(m_to);
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QString::fromLatin1(kDateFormat));
        connect(edit, &QDateEdit::dateChanged, this, [this, edit] {
            if (m_settingDates)
                return;
            // A range that runs backwards is turned into the one day chosen last.
            m_settingDates = true;
            // With 10 to 12 March shown, choosing 15 March as the first date moves the last date
            // to 15 March too. That setDate emits dateChanged again, and the flag makes the nested
            // call return.
            if (m_from->date() > m_to->date())
                (edit == m_from ? m_to : m_from)->setDate(edit->date());
            // Cleared before DatesChosen, which does nothing while the flag is set.
            m_settingDates = false;
            DatesChosen();
        });
    }
    m_from->setAccessibleName(Ui(Tr("From date")));
    m_to->setAccessibleName(Ui(Tr("To date")));
    m_todayButton = new QPushButton(Ui(Tr("T&oday")), this);
    m_todayButton->setAccessibleName(Ui(Tr("Show today's tests")));
    connect(m_todayButton, &QPushButton::clicked, this, &ClassPage::ShowToday);
    m_allDates = new QCheckBox(Ui(Tr("&All dates")), this);
    m_allDates->setAccessibleName(Ui(Tr("All dates")));
    // ShowToday can also cause this signal by clearing the box; DatesChosen then returns at once
    // because of m_settingDates.
    connect(m_allDates, &QCheckBox::toggled, this, [this] { DatesChosen(); });
    m_marksButton = new QPushButton(Ui(Tr("&Marks...")), this);
    m_marksButton->setAccessibleName(Ui(Tr("Marks' thresholds")));
    connect(m_marksButton, &QPushButton::clicked, this, &ClassPage::EditMarks);
    dates->addWidget(fromLabel);
    dates->addWidget(m_from);
    dates->addWidget(toLabel);
    dates->addWidget(m_to);
    dates->addWidget(m_todayButton);
    dates->addWidget(m_allDates);
    dates->addStretch(1);
    dates->addWidget(m_marksButton);

    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    // The text can contain paths and messages from elsewhere, whose "<" or "&" must appear as
    // written and not be read as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A screen reader reads the labels' own texts; what they are for is their description.
    m_problem->setAccessibleDescription(Ui(Tr("Problem with the class folder")));
    QFont bold = m_problem->font();
    bold.setBold(true);
    m_problem->setFont(bold);
    m_problem->hide();

    m_notes = new QListWidget(this);
    m_notes->setAccessibleName(Ui(Tr("Notes on the results log")));
    m_notes->setWordWrap(true);
    m_notes->hide();

    m_finished = new QLabel(this);
    m_finished->setAccessibleDescription(Ui(Tr("Tests finished")));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(m_problem);
    layout->addWidget(m_notes);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_finished);

    // The page hands its focus to the table.
    setFocusProxy(m_table);
}

// Both pointers are borrowed and kept until the next call, so the folder and the log must live
// that long. Either may be null.
void ClassPage::ShowFolder(const ClassFolder *folder, ClassLog *log)
{
    // The former log must still exist here, since its connections are cut through the stored
    // pointer. Without this, its signals would go on changing a page that shows another log.
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_folder = folder;
    m_log = log;
    // The list is emptied and both counts go back to zero together, because they say which rows of
    // the list belong to the page and which to the log.
    m_logNotes = 0;
    m_notes->clear();
    m_ownNotes = 0;
    if (m_log) {
        connect(m_log, &ClassLog::recordsAdded, this, &ClassPage::RecordsAdded);
        connect(m_log, &ClassLog::restarted, this, &ClassPage::Restarted);
        connect(m_log, &ClassLog::notesAdded, this, &ClassPage::LogNotesAdded);
        connect(m_log, &ClassLog::problemChanged, this, &ClassPage::ShowProblem);
        connect(m_log, &ClassLog::caughtUpChanged, this, &ClassPage::Publish);
    }
    // The model takes in the records the log already holds; later ones come through RecordsAdded.
    m_model->setLog(m_log);
    m_marksStamp.reset();
    m_marks = {};
    if (m_folder) {
        ReadMarksFile();
        m_marksTimer.start();
    } else {
        m_marksTimer.stop();
        // With no folder the marks fall back to the default thresholds, so those of the folder
        // before do not stay in the table.
        m_model->setThresholds(m_marks.thresholds);
    }
    m_marksButton->setEnabled(m_folder != nullptr);
    LogNotesAdded();
    ShowOwnNotes();
    ShowProblem();
    ShowFinished();
    Publish();
}

QString ClassPage::datesText() const
{
    if (m_allDates->isChecked())
        return Ui(Tr("All dates"));
    const QString from = m_from->date().toString(QString::fromLatin1(kDateFormat));
    if (m_from->date() == m_to->date())
        return from;
    return from + QStringLiteral(" - ") + m_to->date().toString(QString::fromLatin1(kDateFormat));
}

void ClassPage::ShowToday()
{
    m_shownToday = m_today();
    // Setting the two dates one after the other would pass through a mixed range and could trigger
    // the correction of backward ranges. The flag holds all handlers back, and DatesChosen then
    // runs once for the final state.
    m_settingDates = true;
    m_from->setDate(m_shownToday);
    m_to->setDate(m_shownToday);
    m_allDates->setChecked(false);
    m_settingDates = false;
    DatesChosen();
}

void ClassPage::DatesChosen()
{
    if (m_settingDates)
        return;
    const bool all = m_allDates->isChecked();
    m_from->setEnabled(!all);
    m_to->setEnabled(!all);
    // Compared with the day last shown as today, not with the clock. Choosing that same day by
    // hand in both fields therefore also follows the clock, while a longer range or all dates ends
    // it.
    m_followToday = !all && m_from->date() == m_to->date() && m_from->date() == m_shownToday;
    // Without a range the model also shows records whose date cannot be read; a range leaves them
    // out.
    if (all)
        m_model->setDays(std::nullopt);
    else
        m_model->setDays(ClassTestsModel::Days{DayNumber(m_from->date()), DayNumber(m_to->date())});
    ShowOwnNotes();
    ShowFinished();
    Publish();
}

void ClassPage::RecordsAdded(std::size_t first)
{
    // A window left open overnight shows the new day's tests.
    if (m_followToday && m_today() != m_shownToday) {
        // The records go in before the dates move, because the model rebuilds its rows from the
        // records it already knows and would otherwise miss these. ShowToday then refreshes the
        // labels and publishes, so nothing is left to do here.
        m_model->AddRecords(first);
        ShowToday();
        return;
    }
    // The notes are rebuilt only when this batch brought in another unreadable date.
    const std::size_t undated = m_model->undated();
    m_model->AddRecords(first);
    if (m_model->undated() != undated)
        ShowOwnNotes();
    ShowFinished();
    Publish();
}

void ClassPage::Restarted()
{
    // The log has already emptied its records when it signals this, so the model must drop its
    // rows, which refer to them by position, before anything reads it.
    m_model->Restart();
    ShowOwnNotes();
    ShowFinished();
    Publish();
}

void ClassPage::EditMarks()
{
    if (!m_folder)
        return;
    MarksDialog dialog(m_folder->folder, m_model->thresholds(), *m_boxes, this);
    // The page takes new thresholds from the marks file and not from the dialog. Checking now
    // saves waiting for the next tick of the timer.
    if (dialog.exec() == QDialog::Accepted)
        CheckMarksFile();
}

// Without a folder, or when the file's status cannot be had, the stamp stays at its defaults. Two
// such stamps are equal, so a missing file is not read again at every tick, but its appearing or
// vanishing counts as a change.
ClassPage::FileStamp ClassPage::MarksStamp() const
{
    FileStamp stamp;
    struct stat info {};
    if (!m_folder || ::stat(tools::MarksFilePath(m_folder->folder).c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Seconds are widened to 64 bits and joined with the nanoseconds: 2 s and 5 ns give
    // 2000000005. The inode reveals a file replaced by another, and the change time an edit whose
    // modification time was set back.
    stamp.modified = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changed = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

void ClassPage::ReadMarksFile()
{
    // Stamped before reading: a change made in between then leaves an older stamp, and the next
    // check reads the file again. In the other order that change would be missed. Needs a folder.
    m_marksStamp = MarksStamp();
    m_marks = tools::ReadMarks(m_folder->folder);
    m_model->setThresholds(m_marks.thresholds);
}

void ClassPage::CheckMarksFile()
{
    // Moves the page to the new day even when no record arrives to do so.
    if (m_followToday && m_today() != m_shownToday)
        ShowToday();
    if (!m_folder || MarksStamp() == m_marksStamp)
        return;
    // Copies, because ReadMarksFile replaces m_marks. A file saved again with the same content
    // changes its stamp but neither rebuilds the notes nor publishes.
    const tools::MarkThresholds before = m_marks.thresholds;
    const std::vector<std::string> notesBefore = m_marks.notes;
    ReadMarksFile();
    if (m_marks.notes != notesBefore)
        ShowOwnNotes();
    if (m_marks.thresholds != before)
        Publish();
}

void ClassPage::ShowOwnNotes()
{
    QStringList own;
    // Counts unreadable dates in the whole log, whatever dates are shown.
    if (const std::size_t undated = m_model->undated())
        own << Ui(Format(Trn("%1 test has a date that cannot be read; it is shown under "
                             "\"All dates\".",
                             "%1 tests have a date that cannot be read; they are shown under "
                             "\"All dates\".",
                             undated),
                         undated));
    for (const std::string &note : m_marks.notes)
        own << Ui(note);
    // The page's notes are the first m_ownNotes rows and the log's follow, so taking row 0 that
    // many times leaves the log's alone. With 2 own and 3 log notes, a new set of 1 makes a list
    // of 4. takeItem gives up ownership, hence the delete.
    for (int i = 0; i < m_ownNotes; ++i)
        delete m_notes->takeItem(0);
    m_notes->insertItems(0, own);
    m_ownNotes = static_cast<int>(own.size());
    FitNotes();
}

void ClassPage::FitNotes()
{
    // As tall as its first few notes; more scroll.
    int height = 2 * m_notes->frameWidth();
    // A row counts for at least one line of text, even if its size hint is smaller. Seven notes of
    // 18 pixels give 5 * 18 = 90, to which the frame and 2 pixels are added.
    for (int row = 0; row < std::min(m_notes->count(), kNoteLines); ++row)
        height += std::max(m_notes->sizeHintForRow(row), m_notes->fontMetrics().lineSpacing());
    m_notes->setFixedHeight(height + 2);
    m_notes->setVisible(m_notes->count() > 0);
}

void ClassPage::LogNotesAdded()
{
    if (!m_log)
        return;
    const std::vector<std::string> &notes = m_log->notes();
    // The log only appends to its notes, so the number already listed is also the place of the
    // next one. After ShowFolder has reset it, the whole list is added.
    for (; m_logNotes < notes.size(); ++m_logNotes)
        m_notes->addItem(Ui(notes[m_logNotes]));
    FitNotes();
}

// The first case that applies is the one shown. The folder's own problem must be tested before the
// empty log path, since an unreadable configuration makes that path empty too.
void ClassPage::ShowProblem()
{
    QString text;
    if (!m_folder) {
        text = Ui(Tr("No class folder is open: open the folder the pupils' program is started in "
                     "from the File menu."));
    } else if (m_folder->problem) {
        // TRANSLATORS: %1 says why the class folder's tavelin.ini cannot be read.
        text = Ui(Format(Tr("The class folder's settings cannot be read: %1. Open the folder the "
                            "pupils' program is started in, or mend its tavelin.ini "
                            "(\"tavelin-bank check-config\" checks it)."),
                         *m_folder->problem));
    } else if (m_folder->ResultsLogPath().empty()) {
        text = Ui(Tr("The class folder's tavelin.ini names no results log, so no test is "
                     "recorded. Name one there and create it as an empty file "
                     "(\"tavelin-bank check-config\" checks the folder)."));
    } else if (m_log && m_log->problem()) {
        text = Ui(*m_log->problem());
        // The advice to create the file is added only if it is absent; a log that exists but
        // cannot be read gets just its own message.
        if (!QFileInfo::exists(QString::fromStdString(m_log->path())))
            text += QLatin1Char(' ') +
                    Ui(Tr("The pupils' program appends to the results log and never creates it: "
                          "create it as an empty file, or correct its name in tavelin.ini "
                          "(\"tavelin-bank check-config\" checks the folder)."));
    }
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void ClassPage::ShowFinished()
{
    const auto tests = static_cast<std::size_t>(m_model->rowCount());
    const std::size_t pupils = m_model->pupils();
    // Five tests by three pupils read "Finished: 5 (pupils: 3)"; when each pupil took one test,
    // the second number would say nothing new.
    if (pupils < tests)
        // TRANSLATORS: how many tests are shown, and by how many pupils when some took more
        // than one.
        m_finished->setText(Ui(Format(Tr("Finished: %1 (pupils: %2)"), tests, pupils)));
    else
        m_finished->setText(Ui(Format(Tr("Finished: %1"), tests)));
}

// A log with an empty path is not followed and would never catch up, so it is not waited for. For
// the others, caughtUpChanged calls this again once the flag is set, which delivers what was held
// back.
void ClassPage::Publish()
{
    // While a large log is read from its start the rows come a part at a time; the chart and
    // the exports take them once, when the reading is done.
    if (!m_folder || (m_log && !m_log->path().empty() && !m_log->caughtUp()))
        return;
    m_window.SetShown({m_model->ShownRecords(), m_model->thresholds(), datesText()});
}

} // namespace tavelin::teacher
