#include "classtestsmodel.h"

#include "classbands.h"
#include "classlog.h"
#include "cp1251.h"
#include "recorddate.h"
#include "resultssummary.h"
#include "translation.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace tavelin::teacher {

namespace {

using i18n::Format;
using i18n::Tr;

QString Text(std::string_view cp1251)
{
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

QString Ui(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

std::uint64_t Hash(std::string_view key)
{
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(key));
}

// A pupil however the name, the class band and the class were typed, as the tools fold a class.
std::uint64_t PupilHash(const RecordStore::View &record)
{
    std::string key = tools::ClassKey(record.Name);
    key += '\n';
    key += tools::ClassKey(record.ClassBand);
    key += '\n';
    key += tools::ClassKey(record.ThirdField);
    return Hash(key);
}

std::int64_t BestOf(const RecordStore::View &record)
{
    return ClassBands::BestPossibleScore(ClassBands::LevelOf(record.ClassBand),
                                         record.QuestionCount);
}

// "2nd of 3": the English ordinal's ending is chosen here, each with its own text, so that a
// language with one ending for all (Russian «2-й из 3») translates them alike.
std::string RepeatText(std::uint32_t rank, std::uint32_t count)
{
    const char *text = nullptr;
    if (rank % 100 >= 11 && rank % 100 <= 13)
        text = Tr("%1th of %2");
    else if (rank % 10 == 1)
        // TRANSLATORS: the first test of a pupil of %2 shown ("1st of 3").
        text = Tr("%1st of %2");
    else if (rank % 10 == 2)
        // TRANSLATORS: the second test of a pupil of %2 shown ("2nd of 3").
        text = Tr("%1nd of %2");
    else if (rank % 10 == 3)
        // TRANSLATORS: the third test of a pupil of %2 shown ("3rd of 3").
        text = Tr("%1rd of %2");
    else
        // TRANSLATORS: a pupil's fourth (fifth, ...) test of %2 shown ("4th of 5").
        text = Tr("%1th of %2");
    return Format(text, rank, count);
}

} // namespace

ClassTestsModel::ClassTestsModel(QObject *parent) : QAbstractTableModel(parent) {}

void ClassTestsModel::setLog(const ClassLog *log)
{
    beginResetModel();
    m_log = log;
    m_recordDays.clear();
    m_undated = 0;
    if (m_log) {
        m_recordDays.reserve(m_log->records().size());
        for (std::size_t i = 0; i < m_log->records().size(); ++i) {
            const std::optional<std::int32_t> day = RecordDay(m_log->records().view(i).Date);
            m_recordDays.push_back(day.value_or(kUndated));
            m_undated += day ? 0 : 1;
        }
    }
    Rebuild();
    endResetModel();
}

void ClassTestsModel::setDays(std::optional<Days> days)
{
    if (days == m_days)
        return;
    beginResetModel();
    m_days = days;
    Rebuild();
    endResetModel();
}

void ClassTestsModel::setThresholds(const tools::MarkThresholds &thresholds)
{
    if (thresholds == m_thresholds)
        return;
    m_thresholds = thresholds;
    if (!m_rows.empty())
        emit dataChanged(index(0, MarkColumn), index(rowCount() - 1, MarkColumn));
}

bool ClassTestsModel::Shows(std::int32_t day) const
{
    return !m_days || (day != kUndated && day >= m_days->from && day <= m_days->to);
}

void ClassTestsModel::Rebuild()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_pupilIds.clear();
    m_pupilCounts.clear();
    m_classSpellings.clear();
    for (std::size_t i = 0; i < m_recordDays.size(); ++i) {
        if (Shows(m_recordDays[i]))
            AppendRow(static_cast<std::uint32_t>(i));
    }
}

void ClassTestsModel::AppendRow(std::uint32_t index)
{
    const RecordStore::View record = m_log->records().view(index);
    Row row;
    row.record = index;
    const auto [pupil, newPupil] =
        m_pupilIds.try_emplace(PupilHash(record), static_cast<std::uint32_t>(m_pupilCounts.size()));
    if (newPupil)
        m_pupilCounts.push_back(0);
    row.pupil = pupil->second;
    row.rank = ++m_pupilCounts[row.pupil];
    row.spelling =
        m_classSpellings.try_emplace(Hash(tools::ClassKey(record.ThirdField)), index).first->second;
    m_rows.push_back(row);
}

void ClassTestsModel::AddRecords(std::size_t first)
{
    if (!m_log)
        return;
    const auto &records = m_log->records();
    // Records the model already has (it was given the log after they came) are not new to it.
    first = std::max(first, m_recordDays.size());
    std::size_t shown = 0;
    for (std::size_t i = first; i < records.size(); ++i) {
        const std::optional<std::int32_t> day = RecordDay(records.view(i).Date);
        m_recordDays.push_back(day.value_or(kUndated));
        m_undated += day ? 0 : 1;
        shown += Shows(m_recordDays.back()) ? 1 : 0;
    }
    if (shown == 0)
        return;
    const std::size_t before = m_rows.size();
    // Newest first: the new rows come in above the others, which keep their selection.
    beginInsertRows({}, 0, static_cast<int>(shown) - 1);
    bool repeats = false;
    for (std::size_t i = first; i < records.size(); ++i) {
        if (Shows(m_recordDays[i])) {
            AppendRow(static_cast<std::uint32_t>(i));
            repeats = repeats || m_rows.back().rank > 1;
        }
    }
    endInsertRows();
    // A pupil's earlier tests now count one more.
    if (repeats && before > 0)
        emit dataChanged(index(static_cast<int>(shown), RepeatColumn),
                         index(rowCount() - 1, RepeatColumn));
}

void ClassTestsModel::Restart()
{
    beginResetModel();
    m_recordDays.clear();
    m_undated = 0;
    Rebuild();
    endResetModel();
}

ResultRecord ClassTestsModel::record(int row) const
{
    return m_log->records().record(RowAt(row).record);
}

ShownList ClassTestsModel::ShownRecords() const
{
    std::vector<std::uint32_t> places;
    places.reserve(m_rows.size());
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        places.push_back(row->record);
    return ShownList(&m_log->records(), std::move(places));
}

ClassTestsModel::Repeat ClassTestsModel::repeat(int row) const
{
    const Row &shown = RowAt(row);
    return {shown.rank, m_pupilCounts[shown.pupil]};
}

int ClassTestsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ClassTestsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant ClassTestsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns)
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool number = column >= QuestionsColumn && column <= MarkColumn;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const Row &row = RowAt(index.row());
    const RecordStore::View record = m_log->records().view(row.record);
    switch (column) {
    case DateColumn:
        // One form for every date, the one of the page's date fields, whatever regional format
        // each pupil's computer wrote; a date that cannot be read stands as written.
        if (const std::optional<CalendarDate> date = ParseRecordDate(record.Date))
            return QStringLiteral("%1.%2.%3")
                .arg(date->Day, 2, 10, QLatin1Char('0'))
                .arg(date->Month, 2, 10, QLatin1Char('0'))
                .arg(date->Year);
        return Text(record.Date);
    case TimeColumn:
        return Text(record.Time);
    case NameColumn:
        return Text(record.Name);
    case ClassBandColumn:
        return Text(record.ClassBand);
    case ClassColumn:
        return Text(m_log->records().view(row.spelling).ThirdField);
    case QuestionsColumn:
        return QString::number(record.QuestionCount);
    case ScoreColumn:
        return QString::number(record.Score);
    case BestColumn: {
        const std::int64_t best = BestOf(record);
        return best > 0 ? QString::number(best) : QString();
    }
    case ShareColumn: {
        // Whole percent, cut and never rounded up: 42 of 49 (85.7 %) shows 85 %, as its mark
        // (a 4 from 86 %) reads it.
        const std::int64_t best = BestOf(record);
        if (best <= 0)
            return QString();
        // TRANSLATORS: a share of the best possible score in whole percent ("86 %").
        return Ui(Format(Tr("%1 %"), std::int64_t{record.Score} * 100 / best));
    }
    case MarkColumn: {
        const std::optional<int> mark = tools::Mark(record.Score, BestOf(record), m_thresholds);
        return mark ? QString::number(*mark) : QString();
    }
    case RepeatColumn: {
        const std::uint32_t count = m_pupilCounts[row.pupil];
        if (count < 2)
            return QString();
        if (role == Qt::AccessibleTextRole)
            // TRANSLATORS: said by a screen reader in the table's column "Repeat".
            return Ui(Format(Tr("test %1 of %2 by this pupil"), row.rank, count));
        return Ui(RepeatText(row.rank, count));
    }
    default:
        return {};
    }
}

QString ClassTestsModel::ColumnTitle(int column)
{
    switch (column) {
    case DateColumn:
        return QString::fromUtf8(Tr("Date"));
    case TimeColumn:
        return QString::fromUtf8(Tr("Time"));
    case NameColumn:
        return QString::fromUtf8(Tr("Name"));
    case ClassBandColumn:
        return QString::fromUtf8(Tr("Class band"));
    case ClassColumn:
        // The label of the pupil's field, the same in every language.
        return QStringLiteral("ЮГП");
    case QuestionsColumn:
        return QString::fromUtf8(Tr("Questions"));
    case ScoreColumn:
        return QString::fromUtf8(Tr("Score"));
    case BestColumn:
        // TRANSLATORS: the column of the best possible score of each test.
        return QString::fromUtf8(Tr("Best"));
    case ShareColumn:
        // TRANSLATORS: the column of the score's share of the best possible one, in percent.
        return QString::fromUtf8(Tr("Share"));
    case MarkColumn:
        return QString::fromUtf8(Tr("Mark"));
    case RepeatColumn:
        // TRANSLATORS: the column that marks a pupil's second (third, ...) test shown.
        return QString::fromUtf8(Tr("Repeat"));
    default:
        return {};
    }
}

QVariant ClassTestsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    return ColumnTitle(section);
}

} // namespace tavelin::teacher
