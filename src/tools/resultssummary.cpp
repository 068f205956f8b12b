#include "resultssummary.h"

#include "classbands.h"

#include <algorithm>
#include <string_view>

namespace tavelin::tools {
namespace {

// The class bands in their natural order; any other label sorts after them.
int BandRank(std::string_view band)
{
    const int level = ClassBands::LevelOf(band);
    return level ? level - 1 : ClassBands::kLevels;
}

std::string HalfString(std::int64_t twice)
{
    const std::int64_t magnitude = twice < 0 ? -twice : twice;
    std::string text = (twice < 0 ? "-" : "") + std::to_string(magnitude / 2);
    if (magnitude % 2)
        text += ".5";
    return text;
}

} // namespace

void ResultsSummary::Add(const ResultRecord &record)
{
    m_scores[{m_grouping.byClass ? record.ThirdField : std::string(), record.ClassBand,
              m_grouping.byQuestionCount ? record.QuestionCount : 0}]
        .push_back(record.Score);
}

std::vector<ResultsSummary::Row> ResultsSummary::Rows() const
{
    std::vector<Row> rows;
    for (const auto &[key, stored] : m_scores) {
        std::vector<std::int32_t> scores = stored;
        std::sort(scores.begin(), scores.end());
        const std::size_t n = scores.size();
        const std::int64_t twiceMedian = n % 2 ? 2 * std::int64_t(scores[n / 2])
                                               : std::int64_t(scores[n / 2 - 1]) + scores[n / 2];
        rows.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), n, scores.front(),
                        HalfString(twiceMedian), scores.back()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return std::tuple(a.typedClass, BandRank(a.classBand), a.classBand, a.questionCount) <
               std::tuple(b.typedClass, BandRank(b.classBand), b.classBand, b.questionCount);
    });
    return rows;
}

void ResultsSummary::Write(TableWriter &table) const
{
    if (m_grouping.byClass)
        table.AddUtf8("ЮГП");
    table.AddUtf8("Класс");
    if (m_grouping.byQuestionCount) {
        table.AddUtf8("Количество вопросов");
        table.AddUtf8("Лучший возможный");
    }
    for (const char *heading : {"Тестов", "Минимум", "Медиана", "Максимум"})
        table.AddUtf8(heading);
    table.EndRow();
    for (const Row &row : Rows()) {
        if (m_grouping.byClass)
            table.AddText(row.typedClass);
        table.AddText(row.classBand);
        if (m_grouping.byQuestionCount) {
            table.AddNumber(row.questionCount);
            const int level = ClassBands::LevelOf(row.classBand);
            if (level == 0)
                table.AddNumber(std::string_view());
            else
                table.AddNumber(ClassBands::BestPossibleScore(level, row.questionCount));
        }
        table.AddNumber(static_cast<std::int64_t>(row.tests));
        table.AddNumber(row.minimum);
        table.AddNumber(row.median);
        table.AddNumber(row.maximum);
        table.EndRow();
    }
}

} // namespace tavelin::tools
