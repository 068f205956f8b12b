/*
 * Checks how TTest groups a bank's six sections into pools of question ordinals, and how large a
 * test those pools allow. Each table row builds a numbered bank, whose question q reads "Q" plus
 * q, and compares every pool with the expected ordinals in order; small helpers build these
 * sequences and read the pools back.
 */
#include "bankfixture.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "ttest.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testsupport::BankFixture;
using testsupport::ScriptedRandom;
using testsupport::TempDir;

std::vector<std::int32_t> PoolOrdinals(const TTest &test, int pool)
{
    std::vector<std::int32_t> ordinals;
    for (std::int32_t p = 0; p < test.poolSize(pool); ++p)
        ordinals.push_back(test.poolQuestion(pool, p));
    return ordinals;
}

// Both ends are included; `last` below `first` gives an empty vector.
std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> out;
    for (std::int32_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

std::vector<std::int32_t> Join(std::vector<std::int32_t> a, const std::vector<std::int32_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PoolRow {
    const char *name;
    std::array<std::int32_t, 6> sizes;
    std::array<std::vector<std::int32_t>, 6> pools;
};

TEST(TTestPools, ContentsBySectionSizes)
{
    // Sizes 2 to 7 make the sections start at 0, 2, 5, 9, 14 and 20. Pool 1 is then sections 1 to
    // 3, pool 2 sections 2 to 5, pools 3 and 6 section 1, pool 4 sections 3, 5 and 6, and pool 5
    // sections 2 and 4. An empty section moves the later ones down.
    const PoolRow rows[] = {
        {"2 3 4 5 6 7",
         {2, 3, 4, 5, 6, 7},
         {Range(0, 8), Range(2, 19), Range(0, 1), Join(Range(5, 8), Range(14, 26)),
          Join(Range(2, 4), Range(9, 13)), Range(0, 1)}},
        {"section 3 empty",
         {1, 1, 0, 1, 1, 1},
         {Range(0, 1), Range(1, 3), Range(0, 0), Range(3, 4), Join({1}, {2}), Range(0, 0)}},
        {"section 1 empty",
         {0, 2, 1, 1, 1, 1},
         {Range(0, 2), Range(0, 4), {}, Join({2}, Range(4, 5)), Join(Range(0, 1), {3}), {}}},
    };
    for (const auto &row : rows) {
        TempDir dir;
        ScriptedRandom random;
        const TTest test(dir.Write("q.txt", BankFixture::Numbered(row.sizes).QuestionFile()),
                         dir.Write("a.txt", "1\r\nA\r\n"), random);
        for (int pool = 1; pool <= 6; ++pool) {
            EXPECT_EQ(PoolOrdinals(test, pool), row.pools[pool - 1])
                << row.name << ", pool " << pool;
            EXPECT_EQ(test.poolSize(pool), static_cast<std::int32_t>(row.pools[pool - 1].size()));
            for (std::int32_t p = 0; p < test.poolSize(pool); ++p) {
                const std::int32_t q = test.poolQuestion(pool, p);
                EXPECT_EQ(test.poolAnswer(pool, p), test.questionAnswer(q));
                EXPECT_EQ(test.poolText(pool, p), "Q" + std::to_string(q));
            }
        }
    }
}

TEST(TTestPools, LargestTestPerClassLevel)
{
    TempDir dir;
    ScriptedRandom random;
    const TTest test(dir.Write("q.txt", BankFixture::Numbered({2, 3, 4, 5, 6, 7}).QuestionFile()),
                     dir.Write("a.txt", "1\r\nA\r\n"), random);
    // The smallest pool of a level sets the limit: sections 1 to 3 hold 9 for level 1, while
    // levels 2 and 3 are held to the 2 of section 1. Unknown levels give 0.
    EXPECT_EQ(test.LargestTest(1), 9);
    EXPECT_EQ(test.LargestTest(2), 2);
    EXPECT_EQ(test.LargestTest(3), 2);
    EXPECT_EQ(test.LargestTest(0), 0);
    EXPECT_EQ(test.LargestTest(4), 0);
}

} // namespace
} // namespace tavelin
