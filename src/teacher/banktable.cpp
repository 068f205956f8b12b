/*
 * Turns a question bank into rows for a table and serves those rows to a Qt view. ReadBankSource
 * parses the teacher's source, packs it into a scratch folder and runs the checker over the packed
 * copy, then brings the checker's findings back to the source's own lines; ReadPackedBank fills
 * the same BankReading from a question file that is already packed. Neither touches the model:
 * they return a reading, whose rows and workbook flag are in the form SetRows takes.
 */
#include "banktable.h"

#include "answerlist.h"
#include "cp1251.h"
#include "fileio.h"
#include "filestamp.h"
#include "translation.h"
#include "workbooksource.h"

#include <QBrush>
#include <QColor>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::Tr;

// Where a problem stands, as `tavelin-bank pack` names it: a workbook's row and cell, a text
// source's line and column.
std::string Placed(bool workbook, std::size_t line, std::size_t column, const std::string &what)
{
    if (line == 0)
        return what;
    if (column == 0) {
        return workbook ? Format(Tr("row %1: %2"), line, what)
                        : Format(Tr("line %1: %2"), line, what);
    }
    return workbook ? Format(Tr("row %1, column %2: %3"), line, column, what)
                    : Format(Tr("line %1, column %2: %3"), line, column, what);
}

// The answer list at `path`, for the key beside the questions.
void ReadAnswers(const std::string &path, BankReading &reading)
{
    // No list is not a failure: the answers stay empty and the keys come out blank.
    if (path.empty())
        return;
    try {
        const AnswerListFile list = AnswerListFile::Read(path);
        for (const std::string &entry : list.entries)
            reading.answers.push_back(Cp1251ToUtf8(entry));
    } catch (const std::exception &error) {
        // Kept as text instead of passed on, so that the questions can still be shown without
        // their keys. It does not count towards `problems`.
        reading.answerListFailure = tools::DescribeError(error);
    }
}

// Answers are numbered from 1: with five entries, answer 3 is entry 2 of the vector, while 0 and 6
// give an empty key. The test for less than 1 comes first because a negative number cast to size_t
// would become a huge one.
std::string KeyOf(const BankReading &reading, std::int32_t answer)
{
    if (answer < 1 || static_cast<std::size_t>(answer) > reading.answers.size())
        return {};
    return reading.answers[static_cast<std::size_t>(answer - 1)];
}

} // namespace

// One string for the state of several files, one stamp to a line in the order given, so two stamps
// compare meaningfully only when made from the same paths in the same order.
std::string BankStamp(const std::vector<std::string> &paths)
{
    std::string stamp;
    for (const std::string &one : FileStamps(paths))
        stamp += one + '\n';
    return stamp;
}

// Problems in the source are collected on their rows and counted; a source that cannot be read at
// all sets `failure` and returns without rows. The packed bank is handed over only when the count
// ends at zero.
BankReading ReadBankSource(const std::string &source, const std::string &answerList,
                           const std::string &answersSource, std::size_t sheetIndex)
{
    BankReading reading;
    reading.source = source;
    // Taken before any contents are read, so a save that lands during the reading leaves a stamp
    // older than the file and not one that hides the change.
    reading.stamp = BankStamp({source, answerList, answersSource});
    // The packed files the checker reads.
    QTemporaryDir scratch;
    std::string listPath = answerList;
    if (!answersSource.empty()) {
        // The folder's list is no fallback here: if the answers' source does not parse, the path
        // stays empty, the keys are blank and the check against the list is skipped.
        listPath.clear();
        auto answers = std::make_shared<tools::AnswerSource>();
        tools::SourceProblems answerProblems;
        try {
            if (answers->Parse(tools::ReadWholeFile(answersSource), tools::SourceEncoding::Detect,
                               answerProblems)) {
                listPath = scratch.path().toStdString() + "/answers";
                // The stream closes at the end of this block, so the list is fully written before
                // ReadAnswers and the checker open it.
                std::ofstream out(listPath, std::ios::binary);
                answers->WriteAnswerList(out);
                reading.answerSource = std::move(answers);
            }
        } catch (const std::exception &error) {
            answerProblems.Add(0, 0, tools::DescribeError(error));
        }
        for (const tools::SourceProblem &problem : answerProblems.shown) {
            reading.answerProblems.push_back(
                problem.line == 0 ? Format(Tr("the answers: %1"), problem.message)
                                  : Format(Tr("the answers, line %1, column %2: %3"), problem.line,
                                           problem.column, problem.message));
        }
        // Adds the total and not the number shown, since `shown` may hold fewer than were found.
        reading.problems += answerProblems.total;
    }
    ReadAnswers(listPath, reading);

    auto bank = std::make_shared<tools::BankSource>();
    tools::SourceProblems problems;
    std::string sheet;
    try {
        tools::ParseBankSourceFile(*bank, source, tools::SourceEncoding::Detect, problems, &sheet,
                                   sheetIndex, &reading.sheets);
    } catch (const std::exception &error) {
        reading.failure = tools::DescribeError(error);
        return reading;
    }
    // The parser's sheet name is what tells a workbook from a text source.
    reading.workbook = !sheet.empty();
    reading.sheet = sheetIndex;

    // The questions as the question file places them, back in source order.
    const std::vector<tools::BankSource::Placed> placed = bank->QuestionsInFileOrder();
    std::map<std::size_t, BankRow> byLine;
    std::vector<std::size_t> lineOfOrdinal;
    {
        // Runs on across sections without restarting: with two questions in section 1, section 2
        // starts at ordinal 2.
        std::size_t ordinal = 0;
        for (int section = 0; section < tools::BankSource::kSections; ++section) {
            for (std::int32_t i = 0; i < bank->sectionCounts()[static_cast<std::size_t>(section)];
                 ++i, ++ordinal) {
                const tools::BankSource::Placed &question = placed[ordinal];
                BankRow &row = byLine[question.line];
                row.line = question.line;
                row.section = section + 1;
                row.question = Cp1251ToUtf8(question.text);
                row.answer = question.answer;
                lineOfOrdinal.push_back(question.line);
            }
        }
    }
    for (const tools::SourceProblem &problem : problems.shown) {
        // Creates the row when the line gave no question, so a line that failed to parse still
        // appears with its mistake.
        BankRow &row = byLine[problem.line];
        row.line = problem.line;
        row.problems.push_back(
            Placed(reading.workbook, problem.line, problem.column, problem.message));
    }
    reading.problems += problems.total;
    if (problems.total > problems.shown.size()) {
        // Key 0 sorts before every real line, so this note stands in the table's first row. With
        // 120 mistakes and 100 shown it says 20 more.
        byLine[0].problems.push_back(i18n::Trn("... and %n more mistake",
                                               "... and %n more mistakes",
                                               problems.total - problems.shown.size()));
    }

    // Packed as `tavelin-bank pack` packs it, and checked against the answer list as
    // `tavelin-bank check` does: the figures and the answers outside the list are the checker's.
    if (bank->questionCount() > 0 && !listPath.empty() && reading.answerListFailure.empty()) {
        const std::string packed = scratch.path().toStdString() + "/questions";
        {
            // The inner block closes the file, and so flushes it, before the checker reads it.
            std::ofstream out(packed, std::ios::binary);
            bank->WriteQuestionFile(out);
        }
        try {
            reading.report = tools::BankChecker::Check(packed, listPath);
        } catch (const std::exception &error) {
            // Recorded as a failure of the list, so the rows already gathered are still shown.
            reading.answerListFailure = tools::DescribeError(error);
        }
    }
    if (reading.report) {
        // The answer number's cell in a workbook; a text source names the line.
        const std::size_t answerCell = reading.workbook ? 2 : 0;
        const std::size_t textCell = reading.workbook ? 3 : 0;
        for (const auto &[ordinal, answer] : reading.report->answersOutside) {
            // The checker knows only places in the packed file; this finds the line the teacher
            // wrote.
            const std::size_t line = lineOfOrdinal[static_cast<std::size_t>(ordinal)];
            byLine[line].problems.push_back(Placed(
                reading.workbook, line, answerCell,
                Format(Tr("answer %1 is not in the answer list, which holds answers 1 to %2; "
                          "correct the answer number or add the answer to the list"),
                       answer, reading.report->answerListCount)));
            // Counted like a parsing mistake, so an answer outside the list also withholds the
            // bank below.
            ++reading.problems;
        }
        for (const std::int32_t ordinal : reading.report->emptyTexts) {
            const std::size_t line = lineOfOrdinal[static_cast<std::size_t>(ordinal)];
            byLine[line].problems.push_back(
                Placed(reading.workbook, line, textCell,
                       Tr("the question text is empty; type the question in it")));
            ++reading.problems;
        }
    }
    for (auto &[line, row] : byLine) {
        // Looked up last, when each row has its final answer number. The rows are then moved out,
        // so `byLine` must not be read after this loop.
        row.key = KeyOf(reading, row.answer);
        reading.rows.push_back(std::move(row));
    }
    // Both sources are kept or neither: one mistake anywhere, in the questions or the answers,
    // leaves nothing to save from.
    if (reading.problems == 0)
        reading.bank = std::move(bank);
    else
        reading.answerSource.reset();
    return reading;
}

// Here the checker supplies the questions and keys too, so an exception from it means `failure`
// and no rows. `bank` is left unset, as there is no source to pack from.
BankReading ReadPackedBank(const std::string &questionFile, const std::string &answerList)
{
    BankReading reading;
    reading.source = questionFile;
    reading.stamp = BankStamp({questionFile, answerList});
    ReadAnswers(answerList, reading);
    try {
        reading.report = tools::BankChecker::Check(questionFile, answerList, true);
    } catch (const std::exception &error) {
        reading.failure = tools::DescribeError(error);
        return reading;
    }
    const tools::BankReport &report = *reading.report;
    for (std::size_t ordinal = 0; ordinal < report.key.size(); ++ordinal) {
        const tools::BankReport::KeyEntry &entry = report.key[ordinal];
        BankRow row;
        // A packed file has no source lines, so the question's place, counted from 1, stands in.
        row.line = ordinal + 1;
        row.section = report.SectionOf(static_cast<std::int32_t>(ordinal));
        row.question = entry.questionStart;
        row.answer = entry.answer;
        row.key = entry.answerText;
        if (!entry.inList) {
            row.problems.push_back(Format(Tr("answer %1 is not in the answer list, which holds "
                                             "answers 1 to %2"),
                                          entry.answer, report.answerListCount));
            ++reading.problems;
        }
        reading.rows.push_back(std::move(row));
    }
    return reading;
}

void BankTableModel::SetRows(std::vector<BankRow> rows, bool workbook)
{
    // Rows and workbook flag change together inside the reset, which makes attached views drop
    // their old indexes and ask again for size, cells and headers.
    beginResetModel();
    m_rows = std::move(rows);
    m_workbook = workbook;
    endResetModel();
}

int BankTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BankTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BankTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BankRow &row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole && !row.problems.empty())
        return QBrush(QColor(0xfd, 0xe8, 0xe8));
    // The pale background above is fixed, so the text colour is fixed with it; a dark theme's
    // light text would be unreadable on it.
    if (role == Qt::ForegroundRole && !row.problems.empty())
        return QBrush(Qt::black);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case LineColumn:
        // Zero shows as an empty cell, here and for section and answer, as in the row that holds
        // mistakes with no line.
        return row.line ? QVariant(static_cast<qulonglong>(row.line)) : QVariant();
    case SectionColumn:
        return row.section ? QVariant(row.section) : QVariant();
    case QuestionColumn:
        return QString::fromStdString(row.question);
    case AnswerColumn:
        return row.answer ? QVariant(row.answer) : QVariant();
    case KeyColumn:
        return QString::fromStdString(row.key);
    case ProblemColumn: {
        QStringList lines;
        for (const std::string &problem : row.problems)
            lines.push_back(QString::fromStdString(problem));
        // One mistake to a line; the tooltip gets the same text, which helps when the cell is too
        // small for it.
        return lines.join('\n');
    }
    default:
        return {};
    }
}

QVariant BankTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case LineColumn:
        // Depends on the flag from SetRows, so the title follows the kind of source shown.
        return QString::fromUtf8(m_workbook ? Tr("Row") : Tr("Line"));
    case SectionColumn:
        // TRANSLATORS: a section of the question bank, a tier of difficulty.
        return QString::fromUtf8(Tr("Section"));
    case QuestionColumn:
        return QString::fromUtf8(Tr("Question"));
    case AnswerColumn:
        // TRANSLATORS: the number of the right answer in the answer list.
        return QString::fromUtf8(Tr("Answer"));
    case KeyColumn:
        // TRANSLATORS: the text of the right answer, from the answer list.
        return QString::fromUtf8(Tr("Right answer"));
    case ProblemColumn:
        return QString::fromUtf8(Tr("Problem"));
    default:
        return {};
    }
}

} // namespace tavelin::teacher
