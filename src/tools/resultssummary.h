#pragma once

#include "resultslogreader.h"
#include "tablewriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavelin::tools {

// Scores gathered per class band: how many tests, and the lowest, middle and highest score.
class ResultsSummary {
public:
    struct Row {
        std::string classBand; // Windows-1251, as the log has it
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
    std::map<std::string, std::vector<std::int32_t>> m_scores;
};

} // namespace tavelin::tools
