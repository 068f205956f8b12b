#include "checkpage.h"

#include "classfolder.h"
#include "fileio.h"
#include "filestamp.h"
#include "ioerror.h"
#include "setupcheck.h"
#include "toolerror.h"
#include "translation.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <sys/stat.h>

namespace tavelin::teacher {

// What one check found, made on a worker thread and shown on the window's.
struct CheckOutcome {
    std::optional<tools::SetupReport> report;
    // Why the configuration file cannot be read, when it cannot (UTF-8).
    std::string failure;
    // The folder, its tavelin.ini and the files named there, with their status as the check
    // began.
    std::vector<std::string> watched;
    std::vector<std::string> stamps;
    int generation = 0;
};

namespace {

using i18n::Tr;
using i18n::Trn;

// A text of the catalogue, in the reader's language, for a widget.
QString Qs(const char *translated)
{
    return QString::fromUtf8(translated);
}

// Runs on a worker thread: touches nothing but its own data.
CheckOutcome RunCheck(const std::string &folder, int generation)
{
    CheckOutcome outcome;
    outcome.generation = generation;
    // The configuration is read again each time: the names it gives may have changed.
    const ClassFolder opened = OpenClassFolder(folder);
    outcome.watched = {opened.folder, opened.IniPath()};
    if (!opened.problem) {
        const Configuration &read = opened.configuration;
        for (const std::string &name : {read.QuestionFile, read.AnswerListFile, read.ResultFile,
                                        read.AnimationFile, read.PictureFile}) {
            if (!name.empty())
                outcome.watched.push_back(opened.Resolved(name));
        }
        if (!opened.AnswersLogPath().empty())
            outcome.watched.push_back(opened.AnswersLogPath());
    }
    // Taken before the check, so that a change while it runs is seen by the next poll.
    outcome.stamps = FileStamps(outcome.watched);
    try {
        outcome.report = tools::CheckSetupFindings(opened.IniPath());
    } catch (const std::exception &error) {
        // The page shows why, and the window goes on: nothing of a check may end it.
        outcome.failure = tools::DescribeError(error);
    }
    return outcome;
}

// A tree's text wrapped at its column's width: a tree lays its rows out as one line each, and a
// finding's fix stands at the end of a long line.
class WrappingDelegate : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem wrapped(option);
        initStyleOption(&wrapped, index);
        wrapped.features |= QStyleOptionViewItem::WrapText;
        // Wrapped within a rectangle of the column's width; a rectangle of no height would not
        // count.
        wrapped.rect = QRect(0, 0, m_view->columnWidth(index.column()), QWIDGETSIZE_MAX);
        return m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &wrapped, QSize(),
                                                 m_view);
    }

private:
    QTreeView *m_view;
};

QString KindWord(tools::FindingKind kind)
{
    switch (kind) {
    case tools::FindingKind::Problem:
        // TRANSLATORS: the state of one finding of the folder's check.
        return Qs(Tr("Problem"));
    case tools::FindingKind::Warning:
        return Qs(Tr("Warning"));
    case tools::FindingKind::Fine:
        break;
    }
    return Qs(Tr("Fine"));
}

QIcon KindIcon(tools::FindingKind kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case tools::FindingKind::Problem:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case tools::FindingKind::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case tools::FindingKind::Fine:
        break;
    }
    return style->standardIcon(QStyle::SP_DialogApplyButton);
}

QString SummaryOf(const tools::SetupReport &report)
{
    std::string text;
    if (report.problems == 0) {
        text = Tr("Ready for the lesson: a pupil's test would run and be recorded.");
    } else if (report.stopped) {
        text = Trn("%n problem: no test would run.", "%n problems: no test would run.",
                   report.problems);
    } else {
        text = Trn("%n problem to put right before the lesson.",
                   "%n problems to put right before the lesson.", report.problems);
    }
    if (report.warnings > 0) {
        text += ' ' + Trn("%n warning: a pupil could read the answers.",
                          "%n warnings: a pupil could read the answers.", report.warnings);
    }
    return QString::fromStdString(text);
}

} // namespace

CheckPage::CheckPage(QWidget *parent) : FolderPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setWordWrap(true);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    layout->addWidget(m_folderLabel);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    m_summary->setAccessibleName(Qs(Tr("Result of the check")));
    layout->addWidget(m_summary);

    m_findings = new QTreeWidget(this);
    m_findings->setAccessibleName(Qs(Tr("Findings of the check")));
    m_findings->setColumnCount(3);
    m_findings->setHeaderLabels({Qs(Tr("State")), Qs(Tr("Line")), Qs(Tr("Finding"))});
    m_findings->setWordWrap(true);
    m_findings->setUniformRowHeights(false);
    m_findings->setRootIsDecorated(true);
    m_findings->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_findings->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_findings->header()->setStretchLastSection(true);
    m_findings->setItemDelegateForColumn(2, new WrappingDelegate(m_findings));
    // The rows are laid out again for a new width, so that the text wraps there instead of
    // being cut.
    connect(m_findings->header(), &QHeaderView::sectionResized, m_findings,
            [this] { m_findings->doItemsLayout(); });
    layout->addWidget(m_findings, 1);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &CheckPage::StartCheck);
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &CheckPage::Poll);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CheckPage::ScheduleCheck);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CheckPage::ScheduleCheck);

    m_running = new QFutureWatcher<CheckOutcome>(this);
    connect(m_running, &QFutureWatcher<CheckOutcome>::finished, this, &CheckPage::ShowOutcome);
    ShowFolder(nullptr, nullptr);
}

CheckPage::~CheckPage()
{
    // A check still running finishes on its own; it holds nothing of the page.
    m_running->disconnect(this);
}

void CheckPage::ShowFolder(const ClassFolder *folder, ClassLog *)
{
    ++m_generation;
    m_settle.stop();
    m_again = false;
    Watch({});
    m_stamps.clear();
    m_findings->clear();
    if (!folder) {
        m_folder.clear();
        m_poll.stop();
        m_folderLabel->setText(Qs(Tr("No class folder is open. Open one from the File menu.")));
        m_summary->clear();
        return;
    }
    m_folder = folder->folder;
    m_folderLabel->setText(QString::fromStdString(
        i18n::Format(Tr("The class folder %1, as the pupils' program finds it:"), m_folder)));
    m_summary->setText(Qs(Tr("Checking...")));
    m_poll.start();
    StartCheck();
}

void CheckPage::ScheduleCheck()
{
    if (!m_folder.empty())
        m_settle.start();
}

void CheckPage::StartCheck()
{
    if (m_folder.empty())
        return;
    if (m_running->isRunning()) {
        m_again = true;
        return;
    }
    m_again = false;
    m_running->setFuture(QtConcurrent::run(RunCheck, m_folder, m_generation));
}

void CheckPage::Poll()
{
    // Skipped while a check runs: its outcome brings the stamps the next poll compares with.
    if (m_folder.empty() || m_running->isRunning() || m_settle.isActive())
        return;
    if (FileStamps(m_watched) != m_stamps)
        ScheduleCheck();
}

void CheckPage::Watch(const std::vector<std::string> &paths)
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_watched = paths;
    QStringList existing;
    for (const std::string &path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            existing.push_back(QString::fromStdString(path));
    }
    existing.removeDuplicates();
    if (!existing.isEmpty())
        m_watcher.addPaths(existing);
}

void CheckPage::ShowOutcome()
{
    const CheckOutcome outcome = m_running->result();
    if (outcome.generation != m_generation) {
        // A check of a folder no longer shown: the one shown now is checked at once.
        StartCheck();
        return;
    }
    // Watched again each time: an editor that saves by renaming leaves the watch on a file that
    // has gone, and a file named anew is watched only from now.
    Watch(outcome.watched);
    m_stamps = outcome.stamps;
    m_findings->clear();
    if (!outcome.report) {
        m_summary->setText(Qs(Tr("No test can start from this folder.")));
        auto *item = new QTreeWidgetItem(m_findings);
        item->setIcon(0, KindIcon(tools::FindingKind::Problem));
        item->setText(0, KindWord(tools::FindingKind::Problem));
        item->setText(2, QString::fromStdString(outcome.failure) + "\n" +
                             Qs(Tr("Open the folder the pupils' program starts in, or put a "
                                   "tavelin.ini in this one: six lines saved as Windows-1251 "
                                   "(\"ANSI\") naming the question file, the answer list, the "
                                   "results log, the number of questions, the animation and the "
                                   "background picture, as the demo's tavelin.ini does.")));
    } else {
        const tools::SetupReport &report = *outcome.report;
        m_summary->setText(SummaryOf(report));
        for (const tools::SetupFinding &finding : report.findings) {
            auto *item = new QTreeWidgetItem(m_findings);
            item->setIcon(0, KindIcon(finding.kind));
            item->setText(0, KindWord(finding.kind));
            if (finding.line)
                item->setText(1, QString::number(*finding.line + 1));
            item->setText(2, QString::fromStdString(finding.text));
            item->setToolTip(2, item->text(2));
            for (const std::string &line : finding.bankReport) {
                auto *child = new QTreeWidgetItem(item);
                child->setText(2, QString::fromStdString(line));
            }
            // The bank's report is long; opened where it has something to put right.
            item->setExpanded(finding.kind != tools::FindingKind::Fine);
        }
    }
    ++m_checksShown;
    emit checked();
    if (m_again)
        ScheduleCheck();
}

} // namespace tavelin::teacher
