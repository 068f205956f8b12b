#pragma once

#include "marks.h"
#include "resultrecord.h"
#include "shownrecords.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavelin::teacher {

class ClassLog;

// The tests of a class's results log for the dates chosen, one row each, newest first (the log's
// order turned round: the pupils' computers append a record as a test ends).
//
// The records stay in the ClassLog's store; a row holds where its record is and what is worked out
// for it once: 16 bytes, whatever the log holds, and each record's date is read into a day number
// once, as it arrives. The cells' texts are made as the view asks for them.
class ClassTestsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        DateColumn,
        TimeColumn,
        NameColumn,
        ClassBandColumn,
        ClassColumn, // the class the pupil typed, the field "ЮГП"
        QuestionsColumn,
        ScoreColumn,
        BestColumn,
        ShareColumn,
        MarkColumn,
        RepeatColumn,
        kColumns
    };

    // The days shown, as days from 1 January 1970 (RecordDay), both ends included;
    // nothing for every date, those that cannot be read among them.
    struct Days {
        std::int32_t from = 0;
        std::int32_t to = 0;
        bool operator==(const Days &) const = default;
    };

    explicit ClassTestsModel(QObject *parent = nullptr);

    // Shows the records of `log` (nullptr: none). The log must outlive the model or be replaced
    // first.
    void setLog(const ClassLog *log);
    void setDays(std::optional<Days> days);
    const std::optional<Days> &days() const { return m_days; }
    void setThresholds(const tools::MarkThresholds &thresholds);
    const tools::MarkThresholds &thresholds() const { return m_thresholds; }

    // The log's records from `first` on are new: their rows come in at the top.
    void AddRecords(std::size_t first);
    // The log dropped its records and reads them anew.
    void Restart();

    // The record of a row.
    ResultRecord record(int row) const;
    // The shown records, newest first.
    ShownList ShownRecords() const;
    // How many different pupils the rows are (name, class band and typed class, each as the
    // tools fold them).
    std::size_t pupils() const { return m_pupilCounts.size(); }
    // The records of the log whose date cannot be read.
    std::size_t undated() const { return m_undated; }

    // The repeat mark of a row: the pupil's `rank`-th test of `count` shown (count 1: none).
    struct Repeat {
        std::uint32_t rank = 1;
        std::uint32_t count = 1;
    };
    Repeat repeat(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text of a column's header, in the reader's language.
    static QString ColumnTitle(int column);

private:
    // A shown test, in the log's order (the view turns it round).
    struct Row {
        std::uint32_t record = 0;   // its place among the log's records
        std::uint32_t pupil = 0;    // its pupil among m_pupilCounts
        std::uint32_t rank = 0;     // the pupil's how-manieth test shown, from 1
        std::uint32_t spelling = 0; // the record whose "ЮГП" spelling stands for its class
    };
    static constexpr std::int32_t kUndated = INT32_MIN;

    bool Shows(std::int32_t day) const;
    // Works out and appends the row of record `index`.
    void AppendRow(std::uint32_t index);
    void Rebuild();
    const Row &RowAt(int row) const { return m_rows[m_rows.size() - 1 - std::size_t(row)]; }

    const ClassLog *m_log = nullptr;
    std::optional<Days> m_days;
    tools::MarkThresholds m_thresholds;
    std::vector<std::int32_t> m_recordDays; // per record of the log
    std::size_t m_undated = 0;
    std::vector<Row> m_rows;
    // Per pupil and per typed class of the rows, by a hash of their folded texts: 64 bits, so
    // that two pupils share one only by a chance far below anything a school's logs reach.
    std::unordered_map<std::uint64_t, std::uint32_t> m_pupilIds;
    std::vector<std::uint32_t> m_pupilCounts;
    std::unordered_map<std::uint64_t, std::uint32_t> m_classSpellings;
};

} // namespace tavelin::teacher
