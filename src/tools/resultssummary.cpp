#include "resultssummary.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavelin::tools {
namespace {

// The three class bands in their natural order; any other label sorts after them.
int BandRank(std::string_view band)
{
    static constexpr std::array<std::string_view, 3> kBands = {"6-7", "8-9", "10-11"};
    const auto found = std::find(kBands.begin(), kBands.end(), band);
    return static_cast<int>(found - kBands.begin());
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
    m_scores[record.ClassBand].push_back(record.Score);
}

std::vector<ResultsSummary::Row> ResultsSummary::Rows() const
{
    std::vector<Row> rows;
    for (const auto &[band, stored] : m_scores) {
        std::vector<std::int32_t> scores = stored;
        std::sort(scores.begin(), scores.end());
        const std::size_t n = scores.size();
        const std::int64_t twiceMedian = n % 2 ? 2 * std::int64_t(scores[n / 2])
                                               : std::int64_t(scores[n / 2 - 1]) + scores[n / 2];
        rows.push_back({band, n, scores.front(), HalfString(twiceMedian), scores.back()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return BandRank(a.classBand) < BandRank(b.classBand);
    });
    return rows;
}

void ResultsSummary::Write(TableWriter &table) const
{
    for (const char *heading : {"Класс", "Тестов", "Минимум", "Медиана", "Максимум"})
        table.AddUtf8(heading);
    table.EndRow();
    for (const Row &row : Rows()) {
        table.AddText(row.classBand);
        table.AddNumber(static_cast<std::int64_t>(row.tests));
        table.AddNumber(row.minimum);
        table.AddNumber(row.median);
        table.AddNumber(row.maximum);
        table.EndRow();
    }
}

} // namespace tavelin::tools
