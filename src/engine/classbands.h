#pragma once

#include "questionfile.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavelin {

// The class bands a pupil chooses from and the pools of questions that serve their tiers.
//
// A class band's class level is its place in the choice, from 1: "6-7", "8-9", "10-11". Class
// level L uses the tiers 1 to L. The six pools are built from the question file's sections:
//
//   pool 1: sections 1, 2, 3      class level 1, tier 1
//   pool 2: sections 2, 3, 4, 5   class level 2, tier 2
//   pool 3: section 1             class level 2, tier 1
//   pool 4: sections 3, 5, 6      class level 3, tier 3
//   pool 5: sections 2, 4         class level 3, tier 2
//   pool 6: section 1             class level 3, tier 1
//
// The pools of one class level are disjoint, so no question serves two tiers of one test.
class ClassBands {
public:
    static constexpr int kLevels = 3;
    static constexpr int kTiers = 3;
    static constexpr int kPools = 6;

    // The class band of a class level, "" for a level that is none.
    static std::string_view Name(std::int32_t classLevel);
    // The class level of a class band, 0 for a text that is none.
    static int LevelOf(std::string_view band);
    // How many tiers a class level uses, 0 for a level that is none.
    static int TiersOf(std::int32_t classLevel);
    // The pool that serves a tier at a class level, 0 when the level does not use the tier.
    static int PoolForTier(std::int32_t classLevel, int tier);
    // The sections a pool is made of (1 to 6), in pool order.
    static std::span<const int> PoolSections(int pool);
    // The highest score a test of `questionCount` questions can reach at a class level: every
    // answer right, so the pupil climbs one tier per question up to the level's top tier
    // (6-7: N; 8-9: 1 + 2(N - 1); 10-11: 1 + 2 + 3(N - 2); fewer while N is below the
    // level). 0 for a level that is none or a count below 1.
    static std::int64_t BestPossibleScore(std::int32_t classLevel, std::int64_t questionCount);
};

// The six pools of a bank with the given section counts. A pool holds no questions of its own:
// its positions are worked out from the counts.
class SectionPools {
public:
    SectionPools() = default;
    explicit SectionPools(const QuestionFile::SectionCounts &counts);

    std::int32_t size(int pool) const { return m_size[static_cast<std::size_t>(pool - 1)]; }
    // The question ordinal at a 0-based position of a pool.
    std::int32_t Question(int pool, std::int32_t position) const;
    // The largest question count a class level can serve: its smallest pool; 0 for a level
    // that is none.
    std::int32_t LargestTest(std::int32_t classLevel) const;

private:
    QuestionFile::SectionCounts m_counts{};
    std::array<std::int32_t, QuestionFile::kSections> m_start{}; // first ordinal of each section
    std::array<std::int32_t, ClassBands::kPools> m_size{};
};

} // namespace tavelin
