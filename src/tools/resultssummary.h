#pragma once

#include "resultslogreader.h"
#include "tablewriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tavelin::tools {

// What a grouping of the summary takes apart besides the class band.
struct SummaryGrouping {
    bool byClass = false;         // the class the pupils typed (the field "ЮГП")
    bool byQuestionCount = false; // the number of questions, with the best possible score
};

// Scores gathered per class band (and, as asked, per typed class and per number of questions):
// how many tests, and the lowest, middle and highest score.
class ResultsSummary {
public:
    ResultsSummary() = default;
    explicit ResultsSummary(SummaryGrouping grouping) : m_grouping(grouping) {}

    struct Row {
        std::string typedClass;         // Windows-1251; empty unless grouped by it
        std::string classBand;          // Windows-1251, as the log has it
        std::int32_t questionCount = 0; // 0 unless grouped by it
        std::size_t tests = 0;
        std::int32_t minimum = 0;
        std::string median; // decimal; the mean of the two middle scores may end in ".5"
        std::int32_t maximum = 0;
    };

    void Add(const ResultRecord &record);
    // The class bands "6-7", "8-9", "10-11" first, then any other the log holds, by name.
    std::vector<Row> Rows() const;
    void Write(TableWriter &table) const;

private:
    using Key = std::tuple<std::string, std::string, std::int32_t>; // class, band, count
    SummaryGrouping m_grouping;
    std::map<Key, std::vector<std::int32_t>> m_scores;
};

} // namespace tavelin::tools
