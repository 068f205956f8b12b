#pragma once

#include "resultslogreader.h"
#include "tablewriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tavelin::tools {

// A typed class as the same class however it was typed: blanks gone, letters in lower case and
// the Latin letters that look like Cyrillic ones ("7A" with a Latin A) taken as those. Windows-1251
// in and out.
std::string ClassKey(std::string_view cp1251);
// Texts in natural order: runs of digits compared as numbers ("7а" before "11в"), the rest byte
// by byte.
bool NaturalLess(std::string_view a, std::string_view b);
// A name as the tables sort it: letters in lower case, Ё with Е as a dictionary has it.
// Windows-1251 in and out; compared with NaturalLess.
std::string NameKey(std::string_view cp1251);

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
        std::string typedClass; // Windows-1251, as first typed; empty unless grouped by it
        std::vector<std::string> otherSpellings; // Windows-1251, the same class typed otherwise
        std::string classBand;                   // Windows-1251, as the log has it
        std::int32_t questionCount = 0;          // 0 unless grouped by it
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
    // The most spellings of one class kept to be shown; a class typed in more ways is rare.
    static constexpr std::size_t kSpellingsKept = 20;
    using Key = std::tuple<std::string, std::string, std::int32_t>; // class key, band, count
    SummaryGrouping m_grouping;
    std::map<Key, std::vector<std::int32_t>> m_scores;
    std::map<std::string, std::vector<std::string>> m_spellings; // per class key, first first
};

} // namespace tavelin::tools
