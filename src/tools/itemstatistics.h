#pragma once

#include "answerslog.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavelin {
class TTest;
}

namespace tavelin::tools {

// The thresholds of the flags and of the figures that need enough answers to mean anything.
struct ItemThresholds {
    // "Too easy" / "too hard" for a tier: at least this many answers at that tier, and a share
    // right of at least `easy` or at most `hard`.
    std::uint64_t tierAnswers = 10;
    double easy = 0.9;
    double hard = 0.25;
    // A strong pupil: the rest of the test scored at least this share of the best possible.
    double strongShare = 2.0 / 3.0;
    // "Probably a wrong answer key": at least this many strong pupils met the question and more
    // than half of them chose one and the same answer that the log marks wrong.
    std::uint64_t strongAnswers = 5;
    // The discrimination index is shown from this many answers on, when some were right and some
    // wrong.
    std::uint64_t discriminationAnswers = 5;
};

// A bank version's texts, for the tables: loaded from a question file and an answer list.
class BankTexts {
public:
    BankTexts(const std::string &questionFile, const std::string &answerList);
    ~BankTexts();
    const std::string &fingerprint() const;
    std::int32_t sectionCount(int section) const;
    // UTF-8 texts; empty for a question or entry the bank does not have.
    std::string QuestionText(std::int32_t section, std::int32_t place) const;
    std::int32_t Key(std::int32_t section, std::int32_t place) const;
    std::string AnswerText(std::int32_t answer) const;

private:
    std::int32_t Ordinal(std::int32_t section, std::int32_t place) const;
    std::unique_ptr<TTest> m_test;
};

// Statistics per question of each bank version, gathered from the lines of per-answer logs one
// at a time: the memory grows with the questions asked, not with the tests.
class ItemStatistics {
public:
    explicit ItemStatistics(ItemThresholds thresholds = {}) : m_thresholds(thresholds) {}

    void Add(const AnswersLogEntry &entry);

    struct Share {
        std::uint64_t asked = 0;
        std::uint64_t right = 0;
    };
    struct WrongAnswer {
        std::int32_t answer = 0;
        std::uint64_t times = 0;
        std::string text; // UTF-8, when the bank is known
    };
    enum class Flag { WrongKey, TooEasy, TooHard, NeverAsked };
    struct FlagAt {
        Flag flag;
        int tier = 0; // for too easy / too hard
    };
    struct Row {
        std::string fingerprint;
        std::int32_t section = 0;
        std::int32_t place = 0;
        std::string text;     // UTF-8, empty when the bank is not known
        std::int32_t key = 0; // from the bank, else the answer the log marks right; 0 unknown
        std::string keyText;  // UTF-8
        Share overall;
        std::array<Share, 3> tiers;
        std::array<Share, 3> bands; // 6-7, 8-9, 10-11
        std::optional<double> discrimination;
        std::optional<double> meanSeconds;
        std::vector<WrongAnswer> wrong; // the most chosen first, at most kWrongShown
        std::uint64_t strong = 0;       // strong pupils who met it
        std::vector<FlagAt> flags;
    };
    static constexpr std::size_t kWrongShown = 3;

    // Per bank version in the order first met, each by section and place. A bank given whose
    // fingerprint matches adds its texts and a row "never asked" for each question no line has.
    std::vector<Row> Rows(const BankTexts *bank = nullptr) const;
    std::size_t tests() const { return m_tests; }
    // The bank versions in the order first met, with their tests.
    const std::vector<std::pair<std::string, std::uint64_t>> &versions() const
    {
        return m_versions;
    }

private:
    struct Figures {
        Share overall;
        std::array<Share, 3> tiers;
        std::array<Share, 3> bands;
        std::uint64_t seconds = 0;
        // Sums for the point-biserial correlation of right with the rest-of-test share.
        double sumX = 0;
        double sumXX = 0;
        double sumXRight = 0;
        std::int32_t markedRight = 0; // the answer the log marks right
        std::map<std::int32_t, std::uint64_t> wrong;
        std::uint64_t strong = 0;
        std::map<std::int32_t, std::uint64_t> strongWrong;
    };
    static std::uint64_t Key(std::size_t version, std::int32_t section, std::int32_t place)
    {
        return static_cast<std::uint64_t>(version) << 40 |
               static_cast<std::uint64_t>(section) << 32 | static_cast<std::uint32_t>(place);
    }

    ItemThresholds m_thresholds;
    std::vector<std::pair<std::string, std::uint64_t>> m_versions;
    std::unordered_map<std::uint64_t, Figures> m_items;
    std::size_t m_tests = 0;
};

} // namespace tavelin::tools
