#include "questionspage.h"

#include "answerslog.h"
#include "classfolder.h"
#include "fileio.h"
#include "filestamp.h"
#include "ioerror.h"
#include "itemsreport.h"
#include "itemstatistics.h"
#include "toolerror.h"
#include "translation.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tavelin::teacher {

// A reading of the per-answer log, made on a worker thread and shown on the window's.
struct ItemsOutcome {
    int generation = 0;
    // tavelin.ini and the per-answer log it leads to (empty without a results log), with their
    // status as the reading began.
    std::vector<std::string> watched;
    std::vector<std::string> stamps;
    std::string resultsFolder;
    bool switchedOn = false;
    std::vector<tools::ItemStatistics::Row> rows;
    std::size_t tests = 0;
    std::size_t versions = 0;
    tools::NoteList notes;
    std::string failure;     // why the log cannot be read
    std::string bankProblem; // why the bank's texts cannot be read
};

namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

// A text of the catalogue, in the reader's language, for a widget.
QString Qs(const char *translated)
{
    return QString::fromUtf8(translated);
}

// Runs on a worker thread: touches nothing but its own data.
ItemsOutcome ReadItems(const std::string &folder, int generation)
{
    ItemsOutcome outcome;
    outcome.generation = generation;
    // The configuration is read again each time: the teacher may put it right while the window
    // is open, as the check page asks.
    const ClassFolder opened = OpenClassFolder(folder);
    const std::string log = opened.AnswersLogPath();
    outcome.watched = {opened.IniPath(), log};
    // Taken before the reading, so that a line added while it runs is read at the next poll.
    outcome.stamps = FileStamps(outcome.watched);
    const std::string results = opened.ResultsLogPath();
    const std::size_t slash = results.rfind('/');
    outcome.resultsFolder = slash == std::string::npos ? results
                            : slash == 0               ? std::string("/")
                                                       : results.substr(0, slash);
    outcome.switchedOn = !log.empty() && AnswersLogSwitchedOn(log);
    if (!outcome.switchedOn)
        return outcome;
    const std::string questionFile = opened.QuestionFilePath();
    const std::string answerList = opened.AnswerListPath();
    std::unique_ptr<tools::BankTexts> bank;
    if (!questionFile.empty() && !answerList.empty()) {
        try {
            bank = std::make_unique<tools::BankTexts>(questionFile, answerList);
        } catch (const std::exception &error) {
            outcome.bankProblem = tools::DescribeError(error);
        }
    }
    tools::ItemStatistics statistics;
    try {
        tools::ReadAnswersLogs({log}, statistics, outcome.notes);
    } catch (const std::exception &error) {
        // The page shows why, and the window goes on: nothing of a reading may end it.
        outcome.failure = tools::DescribeError(error);
        return outcome;
    }
    outcome.rows = statistics.Rows(bank.get());
    outcome.tests = statistics.tests();
    outcome.versions = statistics.versions().size();
    return outcome;
}

// A share in percent to a tenth, as a number the table sorts by; nothing when never asked.
QVariant PercentOf(const tools::ItemStatistics::Share &share)
{
    if (share.asked == 0)
        return {};
    return std::round(1000.0 * static_cast<double>(share.right) /
                      static_cast<double>(share.asked)) /
           10.0;
}

QString TiersText(const tools::ItemStatistics::Row &row)
{
    std::string text;
    for (std::size_t t = 0; t < row.tiers.size(); ++t) {
        const tools::ItemStatistics::Share &share = row.tiers[t];
        if (share.asked == 0)
            continue;
        // TRANSLATORS: a question's answers at one tier: "tier 2: 4 of 5 right".
        text += (text.empty() ? "" : "; ") +
                Format(Tr("tier %1: %2 of %3 right"), t + 1, share.right, share.asked);
    }
    return QString::fromStdString(text);
}

// A question's cell, "1.12", sorted by section and then place, as the bank holds them, not as
// text ("1.12" before "1.2").
class QuestionCell : public QTableWidgetItem {
public:
    QuestionCell(std::int32_t section, std::int32_t place)
        : QTableWidgetItem(QString("%1.%2").arg(section).arg(place)),
          m_order(static_cast<std::int64_t>(section) << 32 | static_cast<std::uint32_t>(place))
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *question = dynamic_cast<const QuestionCell *>(&other);
        return question ? m_order < question->m_order : QTableWidgetItem::operator<(other);
    }

private:
    std::int64_t m_order;
};

// The flags that ask the teacher to look at a question again; "never asked" is none of them.
bool AsksToLook(const std::vector<tools::ItemStatistics::FlagAt> &flags)
{
    return std::any_of(flags.begin(), flags.end(), [](const tools::ItemStatistics::FlagAt &at) {
        return at.flag != tools::ItemStatistics::Flag::NeverAsked;
    });
}

QTableWidgetItem *Cell(const QVariant &value)
{
    auto *item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem *Cell(const std::string &utf8)
{
    return Cell(QVariant(QString::fromStdString(utf8)));
}

} // namespace

QuestionsPage::QuestionsPage(QWidget *parent) : FolderPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    // At the top, where the table would begin, also when the text stands alone.
    m_status->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_status->setAccessibleName(Qs(Tr("About the question statistics")));
    layout->addWidget(m_status);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setAccessibleName(Qs(Tr("Question statistics")));
    QStringList headings;
    for (const char *heading :
         {i18n::N_("Question"), i18n::N_("Tiers"), i18n::N_("Asked"), i18n::N_("Right %"),
          i18n::N_("Flags"), i18n::N_("Question text"), i18n::N_("Key"), i18n::N_("Bank")})
        headings.push_back(Qs(Tr(heading)));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // In the bank's order until the teacher sorts by another column (the share right, say).
    m_table->horizontalHeader()->setSortIndicator(QuestionColumn, Qt::AscendingOrder);
    layout->addWidget(m_table, 1);

    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &QuestionsPage::Poll);
    m_reading = new QFutureWatcher<ItemsOutcome>(this);
    connect(m_reading, &QFutureWatcher<ItemsOutcome>::finished, this, &QuestionsPage::ShowOutcome);
    ShowFolder(nullptr, nullptr);
}

QuestionsPage::~QuestionsPage()
{
    // A reading still running finishes on its own; it holds nothing of the page.
    m_reading->disconnect(this);
}

void QuestionsPage::ShowFolder(const ClassFolder *folder, ClassLog *)
{
    ++m_generation;
    m_again = false;
    m_read = false;
    m_table->setRowCount(0);
    m_table->hide();
    m_watched.clear();
    m_stamps.clear();
    if (!folder) {
        m_folder.clear();
        m_poll.stop();
        m_status->setText(Qs(Tr("No class folder is open. Open one from the File menu.")));
        return;
    }
    m_folder = folder->folder;
    m_status->setText(Qs(Tr("Reading the per-answer log...")));
    m_poll.start();
    StartReading();
}

void QuestionsPage::Poll()
{
    if (m_folder.empty() || !m_read || m_reading->isRunning())
        return;
    if (FileStamps(m_watched) != m_stamps)
        StartReading();
}

void QuestionsPage::StartReading()
{
    if (m_folder.empty())
        return;
    if (m_reading->isRunning()) {
        m_again = true;
        return;
    }
    m_again = false;
    m_reading->setFuture(QtConcurrent::run(ReadItems, m_folder, m_generation));
}

void QuestionsPage::ShowOutcome()
{
    ItemsOutcome outcome = m_reading->result();
    if (outcome.generation != m_generation) {
        // A reading of a folder no longer shown: the one shown now is read at once.
        StartReading();
        return;
    }
    m_watched = outcome.watched;
    m_stamps = outcome.stamps;
    const std::string &log = m_watched.back();
    m_read = true;
    ++m_readingsShown;
    if (log.empty()) {
        m_table->hide();
        m_status->setText(Qs(Tr("This folder's tavelin.ini names no results log that can be read, "
                                "and the per-answer log lives beside it. The Check page says what "
                                "to put right.")));
    } else if (!outcome.switchedOn) {
        m_table->hide();
        // TRANSLATORS: %1 is the per-answer log's file name, %2 the folder of the results log.
        m_status->setText(QString::fromStdString(Format(
            Tr("The per-answer log is off, so there are no question statistics yet. To switch it "
               "on, put an empty file named %1 in the folder of the results log, %2, that every "
               "pupil may write to, as the results log. The tests taken from then on are counted "
               "here. To switch it off, keep a copy of the file elsewhere and remove it."),
            kAnswersLogFile, outcome.resultsFolder)));
    } else if (!outcome.failure.empty()) {
        m_table->hide();
        m_status->setText(QString::fromStdString(outcome.failure));
    } else {
        std::string text =
            Format(Trn("%n test in the per-answer log %1.", "%n tests in the per-answer log %1.",
                       static_cast<unsigned long long>(outcome.tests)),
                   log);
        if (!outcome.bankProblem.empty()) {
            text += ' ' + Format(Tr("The bank cannot be read (%1): the questions are shown "
                                    "without their texts."),
                                 outcome.bankProblem);
        }
        if (!outcome.notes.empty()) {
            text += ' ' + Trn("%n line of the log cannot be read and is left out:",
                              "%n lines of the log cannot be read and are left out:",
                              static_cast<unsigned long long>(outcome.notes.total));
            for (std::size_t i = 0; i < outcome.notes.shown.size() && i < 3; ++i)
                text += '\n' + outcome.notes.shown[i];
        }
        m_status->setText(QString::fromStdString(text));
        m_table->setSortingEnabled(false);
        m_table->setRowCount(static_cast<int>(outcome.rows.size()));
        for (int r = 0; r < m_table->rowCount(); ++r) {
            const tools::ItemStatistics::Row &row = outcome.rows[static_cast<std::size_t>(r)];
            m_table->setItem(r, QuestionColumn, new QuestionCell(row.section, row.place));
            m_table->setItem(r, TiersColumn, Cell(QVariant(TiersText(row))));
            m_table->setItem(r, AskedColumn,
                             Cell(QVariant(static_cast<qulonglong>(row.overall.asked))));
            m_table->setItem(r, RightColumn, Cell(PercentOf(row.overall)));
            m_table->setItem(r, FlagsColumn, Cell(tools::FlagsText(row.flags)));
            m_table->setItem(r, TextColumn, Cell(row.text));
            m_table->setItem(r, KeyColumn,
                             Cell(row.key == 0          ? std::string()
                                  : row.keyText.empty() ? std::to_string(row.key)
                                                        : Format("%1: %2", row.key, row.keyText)));
            m_table->setItem(r, BankColumn, Cell(row.fingerprint));
            if (AsksToLook(row.flags)) {
                for (int c = 0; c < ColumnCount; ++c)
                    m_table->item(r, c)->setBackground(QColor(0xfd, 0xe8, 0xe8));
                for (int c = 0; c < ColumnCount; ++c)
                    m_table->item(r, c)->setForeground(Qt::black);
            }
            m_table->item(r, TextColumn)->setToolTip(QString::fromStdString(row.text));
            m_table->item(r, TiersColumn)->setToolTip(m_table->item(r, TiersColumn)->text());
        }
        // The bank's fingerprint tells versions apart; with one version it says nothing.
        m_table->setColumnHidden(BankColumn, outcome.versions < 2);
        m_table->resizeColumnsToContents();
        // The long texts are cut, whole in their tool tips, so that the question and its key
        // stay in view beside the figures.
        m_table->setColumnWidth(TextColumn, std::min(m_table->columnWidth(TextColumn), 400));
        m_table->setColumnWidth(TiersColumn, std::min(m_table->columnWidth(TiersColumn), 260));
        m_table->setSortingEnabled(true);
        m_table->show();
    }
    emit statisticsShown();
    if (m_again)
        StartReading();
}

} // namespace tavelin::teacher
