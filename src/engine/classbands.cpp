/*
 * Maps a class level and tier to a pool, and a pool position to a question ordinal. ClassBands
 * answers from fixed tables and checks a level before indexing with it. SectionPools adds the
 * section counts of one bank, working out section starts and pool sizes once in its constructor so
 * that later lookups are plain arithmetic. Levels, tiers, pools and sections count from 1,
 * positions and ordinals from 0.
 */
#include "classbands.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace tavelin {
namespace {

constexpr std::array<std::string_view, ClassBands::kLevels> kNames = {"6-7", "8-9", "10-11"};

// Pools by class level (rows) and tier (columns); 0: the level does not use the tier.
constexpr std::array<std::array<int, ClassBands::kTiers>, ClassBands::kLevels> kTierPools = {{
    {1, 0, 0},
    {3, 2, 0},
    {6, 5, 4},
}};

// Pools differ in length, so count says how many entries of sections are used; the zeros after
// them are padding and must not reach a "section - 1" index.
struct PoolLayout {
    int count;
    std::array<int, 4> sections;
};
constexpr std::array<PoolLayout, ClassBands::kPools> kPoolLayout = {{
    {3, {1, 2, 3, 0}},
    {4, {2, 3, 4, 5}},
    {1, {1, 0, 0, 0}},
    {3, {3, 5, 6, 0}},
    {2, {2, 4, 0, 0}},
    {1, {1, 0, 0, 0}},
}};

bool IsLevel(std::int32_t classLevel)
{
    return classLevel >= 1 && classLevel <= ClassBands::kLevels;
}

} // namespace

std::string_view ClassBands::Name(std::int32_t classLevel)
{
    return IsLevel(classLevel) ? kNames[static_cast<std::size_t>(classLevel - 1)] : "";
}

int ClassBands::LevelOf(std::string_view band)
{
    const auto found = std::find(kNames.begin(), kNames.end(), band);
    return found == kNames.end() ? 0 : static_cast<int>(found - kNames.begin()) + 1;
}

int ClassBands::TiersOf(std::int32_t classLevel)
{
    // The level number doubles as its tier count, so row L of kTierPools must have its nonzero
    // entries in exactly the first L columns.
    return IsLevel(classLevel) ? classLevel : 0;
}

int ClassBands::PoolForTier(std::int32_t classLevel, int tier)
{
    if (!IsLevel(classLevel) || tier < 1 || tier > kTiers)
        return 0;
    return kTierPools[static_cast<std::size_t>(classLevel - 1)][static_cast<std::size_t>(tier - 1)];
}

std::int64_t ClassBands::BestPossibleScore(std::int32_t classLevel, std::int64_t questionCount)
{
    const int top = TiersOf(classLevel);
    if (top == 0 || questionCount < 1)
        return 0;
    // Question i (from 1) is asked at tier min(i, top).
    const std::int64_t climbing = std::min<std::int64_t>(questionCount, top);
    // The climb earns 1 + 2 + ... + climbing, and each later question earns top. Level 3 with 5
    // questions: 3 * 4 / 2 + 2 * 3 = 12. With 2 questions the climb stops early and gives 3.
    return climbing * (climbing + 1) / 2 + (questionCount - climbing) * top;
}

std::span<const int> ClassBands::PoolSections(int pool)
{
    assert(pool >= 1 && pool <= kPools);
    const PoolLayout &layout = kPoolLayout[static_cast<std::size_t>(pool - 1)];
    // The span views the constant table, so it stays valid for the whole run; count cuts off the
    // padding.
    return std::span<const int>(layout.sections.data(), static_cast<std::size_t>(layout.count));
}

SectionPools::SectionPools(const QuestionFile::SectionCounts &counts) : m_counts(counts)
{
    // Sums run in 64 bits but are stored in 32, so the bank's total must fit std::int32_t.
    std::int64_t start = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        m_start[s] = static_cast<std::int32_t>(start);
        start += counts[s];
    }
    for (int pool = 1; pool <= ClassBands::kPools; ++pool) {
        std::int64_t size = 0;
        for (const int section : ClassBands::PoolSections(pool))
            size += counts[static_cast<std::size_t>(section - 1)];
        m_size[static_cast<std::size_t>(pool - 1)] = static_cast<std::int32_t>(size);
    }
}

std::int32_t SectionPools::Question(int pool, std::int32_t position) const
{
    assert(pool >= 1 && pool <= ClassBands::kPools);
    assert(position >= 0 && position < size(pool));
    // Takes each section's count off the position until the rest falls inside a section. With ten
    // questions in every section, pool 2 at position 25 passes sections 2 and 3 and ends in
    // section 4 at 30 + 5 = 35. An empty section takes nothing off and is passed over.
    for (const int section : ClassBands::PoolSections(pool)) {
        const auto s = static_cast<std::size_t>(section - 1);
        if (position < m_counts[s])
            return m_start[s] + position;
        position -= m_counts[s];
    }
    return -1;
}

std::int32_t SectionPools::LargestTest(std::int32_t classLevel) const
{
    // Without this return an unknown level would skip the loop below and yield the starting
    // maximum.
    if (!ClassBands::TiersOf(classLevel))
        return 0;
    std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    for (int tier = 1; tier <= ClassBands::TiersOf(classLevel); ++tier)
        largest = std::min(largest, size(ClassBands::PoolForTier(classLevel, tier)));
    return largest;
}

} // namespace tavelin
