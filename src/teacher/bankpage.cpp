/*
 * Shows a question bank with its answers and problems, saves it to the class folder and starts a
 * trial of it. Choosing a folder, file or sheet raises m_generation and calls StartRead, which
 * reads on a worker thread; ShowReading takes the result on the page's own thread and drops it if
 * the generation has moved on. Changes on disk, noticed by the file watcher or by polling, come to
 * StartRead through a settling timer. Save writes from the last reading shown, and Try builds a
 * temporary class folder for the pupils' program.
 */
#include "bankpage.h"

#include "classfolder.h"
#include "configurationfile.h"
#include "fileio.h"
#include "replacingfile.h"
#include "translation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <fstream>
#include <sys/stat.h>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

QString Qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// The summary above the table: the sections against each class band's largest test, as the
// checker figures them, and how many problems there are to put right.
QString SummaryOf(const BankReading &reading)
{
    // A reading that failed as a whole has nothing to sum up, so its reason stands alone.
    if (!reading.failure.empty())
        return Qs(reading.failure);
    std::string text;
    if (reading.report) {
        const tools::BankReport &report = *reading.report;
        std::string counts;
        // Joined into one argument, such as "10 8 5 0 0 0", so that the translated sentence has a
        // single place to fill.
        for (const std::int32_t count : report.sectionCounts)
            counts += (counts.empty() ? "" : " ") + std::to_string(count);
        text = Format(Tr("Questions in sections 1 to 6: %1."), counts);
        for (const tools::ClassBandFigures &band : report.bands) {
            text += '\n' + Format(Trn("Class band %1: the largest test is %n question.",
                                      "Class band %1: the largest test is %n questions.",
                                      band.largestTest),
                                  band.band);
        }
        text += '\n';
    } else if (!reading.answerListFailure.empty()) {
        text = Format(Tr("The answer list cannot be read: %1"), reading.answerListFailure) + '\n';
    }
    for (const std::string &problem : reading.answerProblems)
        text += problem + '\n';
    if (reading.problems == 0) {
        text += Tr("No problems: the bank can be saved to the class folder.");
    } else {
        text += Trn("%n problem to put right; the rows are marked.",
                    "%n problems to put right; the rows are marked.", reading.problems);
    }
    return Qs(text);
}

// The last part of a name the configuration gives (Windows-1251), for the same file in another
// folder.
std::string BaseName(const std::string &cp1251)
{
    // Both slashes count, since the configuration may hold Windows paths. In "data\bank.dat" the
    // last slash is at 4, which leaves "bank.dat"; a name without a slash comes back whole.
    const std::size_t slash = cp1251.find_last_of("/\\");
    return slash == std::string::npos ? cp1251 : cp1251.substr(slash + 1);
}

bool IsFile(const std::string &path)
{
    // An empty path, a missing file and a directory all give false, so callers can pass paths that
    // were not set. A link counts as what it points to, because stat follows it.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

BankPage::BankPage(QWidget *parent) : FolderPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_sourceLabel = new QLabel(this);
    m_sourceLabel->setWordWrap(true);
    m_sourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_sourceLabel);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_summary->setAccessibleName(Qs(Tr("Summary of the bank")));
    layout->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    auto *open = new QPushButton(Qs(Tr("Open questions...")), this);
    connect(open, &QPushButton::clicked, this, &BankPage::ChooseSource);
    buttons->addWidget(open);
    auto *openAnswers = new QPushButton(Qs(Tr("Open answers...")), this);
    openAnswers->setToolTip(Qs(Tr("Take the answers from their own file, one a line, instead of "
                                  "the class folder's answer list")));
    connect(openAnswers, &QPushButton::clicked, this, &BankPage::ChooseAnswers);
    buttons->addWidget(openAnswers);
    m_save = new QPushButton(Qs(Tr("Save to the class folder")), this);
    // Save fills the message on success and on failure, so it is shown in both cases.
    connect(m_save, &QPushButton::clicked, this, [this] {
        QString message;
        Save(message);
        SetStatus(message);
    });
    buttons->addWidget(m_save);
    m_try = new QPushButton(Qs(Tr("Try it")), this);
    m_try->setToolTip(Qs(Tr("Start the pupils' program on this bank in a scratch folder")));
    connect(m_try, &QPushButton::clicked, this, &BankPage::Try);
    buttons->addWidget(m_try);
    // TRANSLATORS: a sheet of a spreadsheet's workbook.
    m_sheetLabel = new QLabel(Qs(Tr("Sheet:")), this);
    m_sheet = new QComboBox(this);
    m_sheet->setAccessibleName(Qs(Tr("Sheet:")));
    m_sheetLabel->setBuddy(m_sheet);
    m_sheetLabel->hide();
    m_sheet->hide();
    // QComboBox sends activated for the user's choice alone, not for setCurrentIndex, so filling
    // the list in ShowSheets cannot start another reading.
    connect(m_sheet, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) == m_sheetIndex)
            return;
        m_sheetIndex = static_cast<std::size_t>(index);
        // Makes a reading still under way out of date, as it was started for the sheet chosen
        // before.
        ++m_generation;
        StartRead();
    });
    buttons->addSpacing(12);
    buttons->addWidget(m_sheetLabel);
    buttons->addWidget(m_sheet);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_model = new BankTableModel(this);
    m_table = new QTableView(splitter);
    m_table->setAccessibleName(Qs(Tr("Questions and their answers")));
    m_table->setModel(m_model);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (const int narrow : {BankTableModel::LineColumn, BankTableModel::SectionColumn,
                             BankTableModel::AnswerColumn}) {
        m_table->horizontalHeader()->setSectionResizeMode(narrow, QHeaderView::ResizeToContents);
    }
    m_table->setColumnWidth(BankTableModel::QuestionColumn, 320);
    m_table->setColumnWidth(BankTableModel::KeyColumn, 140);
    m_answers = new QListWidget(splitter);
    m_answers->setAccessibleName(Qs(Tr("The answer list")));
    splitter->addWidget(m_table);
    splitter->addWidget(m_answers);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &BankPage::StartRead);
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &BankPage::Poll);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &BankPage::ScheduleRead);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &BankPage::ScheduleRead);
    // Connected before the first future is set, so that the end of a quick reading is not missed.
    m_running = new QFutureWatcher<BankReading>(this);
    connect(m_running, &QFutureWatcher<BankReading>::finished, this, &BankPage::ShowReading);
    // Begins with no folder, which puts up the opening hint by way of StartRead. It comes last
    // because that path uses the labels, the model, the timers and m_running.
    ShowFolder(nullptr, nullptr);
}

BankPage::~BankPage()
{
    // A reading still running finishes on its own; it holds nothing of the page.
    m_running->disconnect(this);
}

void BankPage::ShowFolder(const ClassFolder *folder, ClassLog *)
{
    // Cleared before anything is taken over, so that no folder, or one with a problem, leaves no
    // path of the former folder behind. Questions and answers opened from their own files stay
    // open.
    m_folder.clear();
    m_folderProblem = folder && folder->problem ? *folder->problem : std::string();
    m_questionFile.clear();
    m_answerList.clear();
    m_iniPath.clear();
    m_animation.clear();
    m_picture.clear();
    if (folder && !folder->problem) {
        m_folder = folder->folder;
        m_questionFile = folder->QuestionFilePath();
        m_answerList = folder->AnswerListPath();
        m_iniPath = folder->IniPath();
        m_animation = folder->Resolved(folder->configuration.AnimationFile);
        m_picture = folder->Resolved(folder->configuration.PictureFile);
    }
    // Raised even when there is no folder now, since a reading of the former one may still be
    // running.
    ++m_generation;
    StartRead();
}

void BankPage::ChooseSource()
{
    const QString path = QFileDialog::getOpenFileName(
        this, Qs(Tr("Open questions")), QString(),
        Qs(Tr("Questions (*.ods *.xlsx *.csv *.tsv *.txt);;All files (*)")));
    if (!path.isEmpty())
        OpenSource(path);
}

void BankPage::OpenSource(const QString &path)
{
    // Made absolute so that the comparison below sees the same file under one name, and later
    // readings do not depend on the current directory.
    const std::string source = QFileInfo(path).absoluteFilePath().toStdString();
    // Another file starts from its first sheet; the same one opened again keeps the chosen one.
    if (source != m_source) {
        m_sheetIndex = 0;
        m_sheet->clear();
        m_sheet->hide();
        m_sheetLabel->hide();
    }
    m_source = source;
    ++m_generation;
    StartRead();
}

void BankPage::ChooseAnswers()
{
    const QString path =
        QFileDialog::getOpenFileName(this, Qs(Tr("Open answers")), QString(),
                                     Qs(Tr("Answers (*.txt *.csv *.tsv);;All files (*)")));
    if (!path.isEmpty())
        OpenAnswers(path);
}

void BankPage::OpenAnswers(const QString &path)
{
    // Stays in force when another folder or question file is opened. It plays a part only while
    // m_source is set, as the class folder's own bank is read with the class folder's list.
    m_answersSource = QFileInfo(path).absoluteFilePath().toStdString();
    ++m_generation;
    StartRead();
}

void BankPage::ScheduleRead()
{
    // Starting a running timer begins its wait again, so several file events from one save end in
    // one reading, after the last of them.
    m_settle.start();
}

void BankPage::StartRead()
{
    // The reading about to start covers whatever change the timer was waiting on.
    m_settle.stop();
    // One reading runs at a time. A request that comes meanwhile is noted in m_again, and
    // ShowReading starts over when the running one ends; ten such requests still cost one more
    // reading.
    if (m_running->isRunning()) {
        m_again = true;
        return;
    }
    m_again = false;
    // With neither an opened file nor a class bank there is nothing to read. Dropping m_reading
    // also keeps Poll quiet and makes Save refuse.
    if (m_source.empty() && m_questionFile.empty()) {
        m_poll.stop();
        m_reading.reset();
        m_model->SetRows({}, false);
        m_answers->clear();
        m_sourceLabel->setText(Qs(Tr("Open the questions with \"Open questions...\": a "
                                     "spreadsheet (.ods, .xlsx) or a text file (.csv, .tsv, "
                                     ".txt), one question a row: section, answer number, text.")));
        m_summary->clear();
        return;
    }
    m_poll.start();
    const int generation = m_generation;
    // An opened source goes before the bank in the class folder.
    if (!m_source.empty()) {
        m_sourceLabel->setText(
            m_answersSource.empty()
                ? Qs(Format(Tr("Questions from %1, with the class folder's answer list beside "
                               "them:"),
                            m_source))
                : Qs(Format(Tr("Questions from %1, with the answers from %2 beside them:"),
                            m_source, m_answersSource)));
        // The worker gets copies of the paths and not the page itself: members may change while it
        // runs, and the page may be gone before it ends. The generation travels with the result so
        // that ShowReading can tell whom it was read for.
        m_running->setFuture(
            QtConcurrent::run([source = m_source, answers = m_answerList,
                               answersSource = m_answersSource, sheet = m_sheetIndex, generation] {
                BankReading reading = ReadBankSource(source, answers, answersSource, sheet);
                reading.generation = generation;
                return reading;
            }));
    } else {
        m_sourceLabel->setText(Qs(Format(Tr("The bank the class folder holds, %1 (open the "
                                            "questions' spreadsheet to edit them):"),
                                         m_questionFile)));
        // An answers file opened by hand is not passed here; the packed bank goes with the class
        // folder's list.
        m_running->setFuture(
            QtConcurrent::run([questions = m_questionFile, answers = m_answerList, generation] {
                BankReading reading = ReadPackedBank(questions, answers);
                reading.generation = generation;
                return reading;
            }));
    }
}

void BankPage::Poll()
{
    // Without a reading there is no stamp to compare, and one that is running or about to start
    // will bring a new stamp itself.
    if (!m_reading || m_running->isRunning() || m_settle.isActive())
        return;
    // These paths must match the ones the reading was stamped from. A different list could make
    // the stamps differ at every poll, and the page would keep reading unchanged files. The
    // answers file is included only with an opened source.
    const std::vector<std::string> paths =
        m_source.empty()
            ? std::vector<std::string>{m_reading->source, m_answerList}
            : std::vector<std::string>{m_reading->source, m_answerList, m_answersSource};
    if (BankStamp(paths) != m_reading->stamp)
        ScheduleRead();
}

void BankPage::Watch()
{
    // Asked first because QFileSystemWatcher prints a warning when given an empty list.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_reading)
        return;
    // Watched again after each reading: a spreadsheet saves by putting a new file in the old
    // one's place, and the watch stays on the one that went.
    QStringList paths;
    for (const std::string &path : {m_reading->source, m_answerList, m_answersSource}) {
        // Paths that are unset or not regular files at the moment are left out of the watch. The
        // next reading shown tries them again.
        if (IsFile(path))
            paths.push_back(Qs(path));
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void BankPage::ShowReading()
{
    BankReading reading = m_running->result();
    // Out of date when a folder, file or sheet was chosen since it began, or when a request came
    // meanwhile. If it began at generation 4 and another file made it 5, the result is dropped.
    // StartRead clears m_again, so one restart answers the requests so far.
    if (reading.generation != m_generation || m_again) {
        StartRead();
        return;
    }
    // Set before Watch and ShowSheets are called, since both take what they need from m_reading.
    m_reading = std::make_shared<BankReading>(std::move(reading));
    Watch();
    m_model->SetRows(m_reading->rows, m_reading->workbook);
    m_table->resizeRowsToContents();
    m_answers->clear();
    for (std::size_t i = 0; i < m_reading->answers.size(); ++i) {
        m_answers->addItem(Qs(Format(Tr("%1. %2"), i + 1, m_reading->answers[i])));
    }
    m_summary->setText(SummaryOf(*m_reading));
    ShowSheets();
    const bool fromSource = !m_source.empty();
    // Saving is for questions opened from a file of their own; the class folder's bank is already
    // in its place. A trial can use either.
    m_save->setEnabled(fromSource);
    m_try->setEnabled(fromSource || !m_questionFile.empty());
    // Counted before the signal, so that a listener already sees this reading in the count.
    ++m_readingsShown;
    emit shown();
}

void BankPage::ShowSheets()
{
    // A reading that failed knows no sheets: the choice stays as it was, so that another sheet
    // can still be chosen when the one chosen is gone.
    if (!m_reading->failure.empty() && !m_source.empty())
        return;
    const std::vector<std::string> &sheets = m_reading->sheets;
    const bool several = sheets.size() > 1;
    // Filled anew only when the sheets change, so that an open list is not shut by each save.
    QStringList names;
    for (const std::string &name : sheets)
        names.push_back(Qs(name));
    QStringList shown;
    for (int i = 0; i < m_sheet->count(); ++i)
        shown.push_back(m_sheet->itemText(i));
    if (names != shown) {
        m_sheet->clear();
        m_sheet->addItems(names);
    }
    // Set after the list is filled, because refilling loses the selection. The index is the one
    // the reading reports.
    if (several)
        m_sheet->setCurrentIndex(static_cast<int>(m_reading->sheet));
    // A single sheet, or none, leaves nothing to choose, so the box and its label go away
    // together.
    m_sheet->setVisible(several);
    m_sheetLabel->setVisible(several);
}

void BankPage::SetStatus(const QString &text)
{
    m_status->setText(text);
}

// Goes from the folder to the reading and stops at the first obstacle, with its reason in
// `message`. It writes what the page last showed and does not read the source again.
bool BankPage::Save(QString &message)
{
    if (!m_folderProblem.empty()) {
        message = Qs(Format(Tr("The class folder's tavelin.ini cannot be read (%1); the page "
                               "Check says what to do."),
                            m_folderProblem));
        return false;
    }
    if (m_folder.empty()) {
        message = Qs(Tr("No class folder is open: open the one the bank is for from the File "
                        "menu, then save."));
        return false;
    }
    if (m_source.empty() || !m_reading || !m_reading->failure.empty()) {
        message = Qs(Tr("Open the questions to save first."));
        return false;
    }
    // A reading without a bank is one with problems to put right, and they are counted in the
    // message.
    if (!m_reading->bank) {
        message = Qs(Trn("The questions have %n problem; put it right first, then save.",
                         "The questions have %n problems; put them right first, then save.",
                         m_reading->problems));
        return false;
    }
    try {
        // The files are replaced one after the other: the questions are committed before the
        // answer list is begun. An exception from either becomes the message.
        tools::ReplacingFile file(m_questionFile);
        m_reading->bank->WriteQuestionFile(file.stream());
        file.Commit();
        // Without answers from a file of their own, the class folder's list is left as it is.
        if (m_reading->answerSource) {
            tools::ReplacingFile list(m_answerList);
            m_reading->answerSource->WriteAnswerList(list.stream());
            list.Commit();
        }
    } catch (const std::exception &error) {
        message = Qs(tools::DescribeError(error));
        return false;
    }
    message = Qs(Format(
        Trn("Saved %1: %n question.", "Saved %1: %n questions.", m_reading->bank->questionCount()),
        m_questionFile));
    if (m_reading->answerSource) {
        message += ' ' + Qs(Format(Trn("Saved %1: %n answer.", "Saved %1: %n answers.",
                                       m_reading->answerSource->answers().size()),
                                   m_answerList));
    }
    return true;
}

// Builds a small class folder in `scratch`: the questions, the answers, the animation and picture
// where they exist, an empty results log, and a tavelin.ini that names them. The settings come
// from the open class folder, so the trial needs one even for questions opened from elsewhere.
bool BankPage::PrepareTrial(QTemporaryDir &scratch, QString &message) const
{
    if (!m_folderProblem.empty()) {
        message = Qs(Format(Tr("The class folder's tavelin.ini cannot be read (%1); the page "
                               "Check says what to do."),
                            m_folderProblem));
        return false;
    }
    if (m_folder.empty() || m_iniPath.empty()) {
        message = Qs(Tr("No class folder is open: the trial takes its settings from it."));
        return false;
    }
    // QTemporaryDir does not throw when it cannot make its folder; this is where that shows.
    if (!scratch.isValid()) {
        message = scratch.errorString();
        return false;
    }
    Configuration configuration;
    try {
        // Read from disk at each trial, so a question count changed since the folder was opened
        // takes effect.
        ReadConfigurationValues(m_iniPath, configuration);
    } catch (const std::exception &error) {
        message = Qs(tools::DescribeError(error));
        return false;
    }
    const std::string folder = scratch.path().toStdString() + '/';
    const auto Copy = [&](const std::string &from, const std::string &name) {
        // A missing file is not a failure: the trial goes on without it, as for a class with no
        // picture.
        if (!IsFile(from))
            return true;
        // The ini keeps the name in the configuration's own encoding; FileSystemPath gives the
        // form used on disk.
        const QString to = Qs(folder + FileSystemPath(name));
        // QFile::copy does not overwrite. Two settings can end in the same last part, as "a/x" and
        // "b/x" do, and the later copy then takes the place of the earlier.
        QFile::remove(to);
        return QFile::copy(Qs(from), to);
    };
    // Every name is taken into the scratch folder, so that nothing there reaches the class's
    // files: above all the results log, which starts empty.
    configuration.QuestionFile = BaseName(configuration.QuestionFile);
    configuration.AnswerListFile = BaseName(configuration.AnswerListFile);
    configuration.ResultFile = BaseName(configuration.ResultFile);
    configuration.AnimationFile = BaseName(configuration.AnimationFile);
    configuration.PictureFile = BaseName(configuration.PictureFile);
    bool good = true;
    // Opened questions are written out packed from the reading, so they must have given a bank.
    // Without a source, the class folder's packed file is copied as it stands.
    if (!m_source.empty()) {
        if (!m_reading || !m_reading->bank) {
            message = Qs(Tr("The questions have problems; put them right first, then try."));
            return false;
        }
        std::ofstream out(folder + FileSystemPath(configuration.QuestionFile), std::ios::binary);
        m_reading->bank->WriteQuestionFile(out);
        // Written bytes may still sit in the buffer; flushing first brings a full disk to light
        // while it can still be reported.
        good = static_cast<bool>(out.flush());
    } else {
        good = Copy(m_questionFile, configuration.QuestionFile);
    }
    // Answers opened from their own file take the place of the class's list, as they do in Save.
    if (m_reading && m_reading->answerSource && !m_source.empty()) {
        std::ofstream out(folder + FileSystemPath(configuration.AnswerListFile), std::ios::binary);
        m_reading->answerSource->WriteAnswerList(out);
        good = good && static_cast<bool>(out.flush());
    } else {
        good = good && Copy(m_answerList, configuration.AnswerListFile);
    }
    good = good && Copy(m_animation, configuration.AnimationFile) &&
           Copy(m_picture, configuration.PictureFile);
    {
        // Opening the file creates it, and nothing is written, so the trial begins with an empty
        // log.
        std::ofstream log(folder + FileSystemPath(configuration.ResultFile), std::ios::binary);
        good = good && static_cast<bool>(log.flush());
        // The lines carry values without keys, so their order is what tells them apart and must
        // stay as it is.
        std::ofstream ini(folder + kConfigurationFile, std::ios::binary);
        for (const std::string &line :
             {configuration.QuestionFile, configuration.AnswerListFile, configuration.ResultFile,
              std::to_string(configuration.QuestionCount), configuration.AnimationFile,
              configuration.PictureFile})
            ini << line << "\r\n";
        good = good && static_cast<bool>(ini.flush());
    }
    // Gathers the result of every copy and write above; one failure is enough to call off the
    // trial.
    if (!good) {
        message = Qs(Format(Tr("The scratch folder %1 could not be written."), folder));
        return false;
    }
    return true;
}

void BankPage::Try()
{
    // Shared so that the handler below can hold on to it. On an early return the last pointer
    // goes, and QTemporaryDir removes the folder with its contents.
    auto scratch = std::make_shared<QTemporaryDir>();
    QString message;
    if (!PrepareTrial(*scratch, message)) {
        SetStatus(message);
        return;
    }
    // A program beside this one is preferred, and the PATH is searched only when there is none
    // that can be run.
    QString program = QCoreApplication::applicationDirPath() + "/tavelin";
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable("tavelin");
    if (program.isEmpty()) {
        SetStatus(Qs(Tr("The pupils' program, tavelin, is neither beside this one nor on the "
                        "PATH.")));
        return;
    }
    // The page is the parent, so a trial still running when the page is destroyed is ended with
    // it: QProcess kills its program on destruction.
    auto *process = new QProcess(this);
    // The program gets no arguments; the working directory is what points it at the scratch
    // folder.
    process->setWorkingDirectory(scratch->path());
    // The scratch folder lives as long as the program runs in it.
    connect(process, &QProcess::finished, process, [process, scratch] { process->deleteLater(); });
    // A program that could not start sends no finished signal, so its process object is deleted
    // here. A crash is followed by finished and is left to the handler above.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            SetStatus(process->errorString());
            process->deleteLater();
        }
    });
    process->start(program, {});
    SetStatus(Qs(Tr("The pupils' program is started on this bank; its results are not kept.")));
}

} // namespace tavelin::teacher
