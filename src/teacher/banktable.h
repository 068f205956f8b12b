#pragma once

#include "answersource.h"
#include "bankchecker.h"
#include "banksource.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavelin::teacher {

// One row of a bank source as the bank page shows it: a question with its key, or a line the
// source reader found wrong. Texts are UTF-8.
struct BankRow {
    std::size_t line = 0; // in the source, from 1; 0 for the source as a whole
    int section = 0;      // 0 when the line gave no question
    std::string question;
    std::int32_t answer = 0;
    std::string key; // the answer's text in the answer list; empty when it is not there
    // What is wrong on this line, each with its cell and fix, as the tools word it.
    std::vector<std::string> problems;
};

// A bank source read for the bank page, away from the window's thread.
struct BankReading {
    std::string source;              // the file read
    bool workbook = false;           // a spreadsheet's workbook: a problem's line is its row
    std::vector<std::string> sheets; // a workbook's sheets, in its order; the one read:
    std::size_t sheet = 0;
    std::string failure;              // why the source could not be read at all (UTF-8)
    std::vector<BankRow> rows;        // in source order
    std::size_t problems = 0;         // every problem, shown or counted
    std::vector<std::string> answers; // the answer list beside, UTF-8
    std::string answerListFailure;    // why it could not be read
    // The checker's figures for the bank packed as it reads now, with the answer list.
    std::optional<tools::BankReport> report;
    // The answers' own source, when one is opened: its mistakes (each naming its line), and the
    // answers as read, to be written as the answer list.
    std::vector<std::string> answerProblems;
    std::shared_ptr<const tools::AnswerSource> answerSource;
    // The bank as read, to be packed; set only when the sources have no problems.
    std::shared_ptr<const tools::BankSource> bank;
    std::string stamp;  // the source's status as the reading began (FileStamp)
    int generation = 0; // the page's, when the reading began
};

// The status of a bank's files (its source, its answer list, the answers' source), compared by a
// poll: equal, nothing to read again.
std::string BankStamp(const std::vector<std::string> &paths);

// Reads the bank source at `source` (a text source, or the sheet `sheet` of a workbook, from 0)
// with the reader `tavelin-bank pack` uses, and the packed answer list at `answerList` (may be
// empty), and checks the two together as `tavelin-bank check` does. With `answersSource`, the
// answers come from that source instead, read as `tavelin-bank answers` reads it. Raises nothing.
BankReading ReadBankSource(const std::string &source, const std::string &answerList,
                           const std::string &answersSource = {}, std::size_t sheet = 0);

// The bank a class folder holds, packed: its question file and answer list read with the
// program's loader. Raises nothing.
BankReading ReadPackedBank(const std::string &questionFile, const std::string &answerList);

// The rows of a reading, in columns: line, section, question, answer number, key, problems.
class BankTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        LineColumn,
        SectionColumn,
        QuestionColumn,
        AnswerColumn,
        KeyColumn,
        ProblemColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<BankRow> rows, bool workbook);
    const std::vector<BankRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<BankRow> m_rows;
    bool m_workbook = false;
};

} // namespace tavelin::teacher
