/*
 * Runs tests on TTest and checks the questions drawn, the movement between tiers and the score.
 * BeginTest draws each tier's question order in advance; NextQuestion and CheckAnswer then
 * alternate. A right answer earns the tier's number in points and moves up a tier, a wrong one
 * earns nothing and moves down, within the tiers of the class level. EndTest drops the draw orders
 * but keeps the score. Question texts carry their ordinal, from which the right answer can be
 * worked out.
 */
#include "bankfixture.h"
#include "classbands.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "ttest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tavelin {
namespace {

using testsupport::BankFixture;
using testsupport::ScriptedRandom;
using testsupport::TempDir;

// A bank with sections of 2, 3, 4, 5, 6 and 7 questions; question q has answer q % 7 + 1.
class TTestRun : public ::testing::Test {
protected:
    // Replaces the fixture's test, so a reference from an earlier call is dead after the next one.
    TTest &Bank(const std::array<std::int32_t, 6> &sizes = {2, 3, 4, 5, 6, 7})
    {
        m_test = std::make_unique<TTest>(
            m_dir.Write("q.txt", BankFixture::Numbered(sizes).QuestionFile()),
            m_dir.Write("a.txt", "1\r\nA\r\n"), random);
        return *m_test;
    }

    // Asks the next question and answers it rightly or wrongly; returns the ordinal asked.
    static std::int32_t Answer(TTest &test, bool right)
    {
        const std::string text = test.NextQuestion();
        // A text such as "Q12" gives ordinal 12, whose right answer is 12 % 7 + 1 = 6. Adding 100
        // to that makes a number no question has as its answer.
        const std::int32_t ordinal = std::stoi(text.substr(1));
        const std::int32_t correct = ordinal % 7 + 1;
        test.CheckAnswer(right ? correct : correct + 100);
        return ordinal;
    }

    // Declared before m_test and so destroyed after it, because the test is built with this
    // source.
    ScriptedRandom random;
    TempDir m_dir;

private:
    std::unique_ptr<TTest> m_test;
};

TEST_F(TTestRun, ClassLevel1AllRight)
{
    TTest &test = Bank();
    // The second 4 repeats a question already drawn and is thrown away, so three questions take
    // four draws, each below the 9 questions of pool 1.
    random.Queue({4, 4, 0, 8});
    test.BeginTest(1, 3);
    EXPECT_EQ(test.drawOrder(1), (std::vector<std::int32_t>{4, 0, 8}));
    EXPECT_EQ(Answer(test, true), 4);
    EXPECT_EQ(Answer(test, true), 0);
    EXPECT_EQ(Answer(test, true), 8);
    EXPECT_EQ(test.GetScore(), 3);
    EXPECT_EQ(test.tier(), 1);
    EXPECT_EQ(random.bounds(), (std::vector<std::int32_t>{9, 9, 9, 9}));
}

TEST_F(TTestRun, ClassLevel3RightRightRightWrongRight)
{
    TTest &test = Bank({5, 5, 5, 5, 5, 5});
    test.BeginTest(3, 5);
    std::vector<int> tiers;
    for (bool right : {true, true, true, false, true}) {
        tiers.push_back(test.tier());
        Answer(test, right);
    }
    // Each entry is the tier before the answer. The points are 1 + 2 + 3 + 0 + 2 = 8, and the last
    // right answer moves from tier 2 back up to 3.
    EXPECT_EQ(tiers, (std::vector<int>{1, 2, 3, 3, 2}));
    EXPECT_EQ(test.GetScore(), 8);
    EXPECT_EQ(test.tier(), 3);
    EXPECT_EQ(test.tierAsked(1), 1);
    EXPECT_EQ(test.tierAsked(2), 2);
    EXPECT_EQ(test.tierAsked(3), 2);
    // Tier 1 draws below S1, tier 2 below S2 + S4, tier 3 below S3 + S5 + S6.
    EXPECT_EQ(random.bounds().front(), 5);
    EXPECT_EQ(random.bounds().back(), 15);
}

TEST_F(TTestRun, ScoresByClassLevel)
{
    struct Row {
        const char *name;
        std::int32_t classLevel;
        std::vector<bool> answers; // right or wrong, in the order asked
        std::int32_t score;
        // These sections are allowed, not required: two or three questions can't visit five of
        // them.
        std::set<int> sections; // sections the questions came from (1-based)
    };
    // Sections of 2..7 questions; a test of 2 questions fits every class level.
    const Row rows[] = {
        {"level 2 all wrong stays in section 1", 2, {false, false}, 0, {1}},
        {"level 2 all right", 2, {true, true}, 3, {1, 2, 3, 4, 5}},
        {"level 3 all right", 3, {true, true}, 3, {1, 2, 4}},
        {"level 1 all wrong", 1, {false, false}, 0, {1, 2, 3}},
        // A wrong answer in tier 2 goes back to tier 1: the third question is worth one point.
        {"level 2 right, wrong, right falls back to tier 1",
         2,
         {true, false, true},
         2,
         {1, 2, 3, 4, 5}},
    };
    // First ordinal of each section, with 27 as the end. Ordinal 5 passes 2 and 5 and stops at 9,
    // which is section 3; the largest ordinal, 26, stops at 27, so the search stays inside the
    // array.
    const std::int32_t sectionStart[] = {0, 2, 5, 9, 14, 20, 27};
    for (const auto &row : rows) {
        TTest &test = Bank();
        test.BeginTest(row.classLevel, 2);
        for (const bool right : row.answers) {
            const std::int32_t ordinal = Answer(test, right);
            int section = 1;
            while (ordinal >= sectionStart[section])
                ++section;
            EXPECT_TRUE(row.sections.count(section)) << row.name << ": section " << section;
        }
        EXPECT_EQ(test.GetScore(), row.score) << row.name;
    }
}

TEST_F(TTestRun, HighestScores)
{
    for (std::int32_t n : {1, 2, 5}) {
        TTest &test = Bank({10, 10, 10, 10, 10, 10});
        // Level 2 earns 1 + 2(n - 1) points and level 3 earns 1 + 2 + 3(n - 2). A single question
        // is asked in tier 1 and earns 1, where 3n - 3 would give 0.
        const std::int32_t best[] = {n, 2 * n - 1, n == 1 ? 1 : 3 * n - 3};
        for (std::int32_t level = 1; level <= 3; ++level) {
            test.BeginTest(level, n);
            for (std::int32_t i = 0; i < n; ++i)
                Answer(test, true);
            EXPECT_EQ(test.GetScore(), best[level - 1]) << "level " << level << ", n " << n;
            test.EndTest();
        }
    }
}

TEST_F(TTestRun, NoQuestionTwiceOverManySeeds)
{
    const std::string questions =
        m_dir.Write("seeds.txt", BankFixture::Numbered({6, 6, 6, 6, 6, 6}).QuestionFile());
    const std::string answers = m_dir.Write("none.txt", "1\r\nA\r\n");
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SeededRandomSource seeded(seed);
        TTest test(questions, answers, seeded);
        // Six questions are all that section 1 holds, the tightest fit for levels 2 and 3. Bit i
        // of the seed decides answer i: seed 5 gives level 3 and the answers right, wrong, right,
        // then three wrong.
        const std::int32_t level = static_cast<std::int32_t>(seed % 3) + 1;
        test.BeginTest(level, 6);
        std::set<std::int32_t> asked;
        for (int i = 0; i < 6; ++i)
            asked.insert(Answer(test, (seed >> i) & 1));
        EXPECT_EQ(asked.size(), 6u) << "seed " << seed;
        test.EndTest();
    }
}

TEST_F(TTestRun, ACountEqualToThePoolDrawsAWholePermutation)
{
    TTest &test = Bank();
    test.BeginTest(1, 9);
    std::vector<std::int32_t> order = test.drawOrder(1);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(TTestRun, EndedEarlyThenASecondTest)
{
    TTest &test = Bank();
    test.BeginTest(2, 2);
    Answer(test, true); // tier 1: one point, up to tier 2
    test.EndTest();
    EXPECT_FALSE(test.testRunning());
    EXPECT_EQ(test.GetScore(), 1);
    EXPECT_TRUE(test.drawOrder(1).empty());
    EXPECT_TRUE(test.drawOrder(2).empty());

    test.BeginTest(2, 2);
    EXPECT_EQ(test.GetScore(), 0);
    EXPECT_EQ(test.tier(), 1);
    EXPECT_EQ(test.tierAsked(1) + test.tierAsked(2), 0);
    // Each tier draws the full length, since the answers decide how many questions it will have to
    // supply.
    EXPECT_EQ(test.drawOrder(1).size(), 2u);
    EXPECT_EQ(test.drawOrder(2).size(), 2u);
}

TEST_F(TTestRun, AnyOtherAnswerNumberIsWrong)
{
    TTest &test = Bank();
    for (std::int32_t answer : {0, -1, 8, 1000}) {
        // Each BeginTest here draws one question, so the 1 is queued anew for every round.
        random.Queue({1}); // question 1, answer 2
        test.BeginTest(1, 1);
        test.NextQuestion();
        test.CheckAnswer(answer);
        EXPECT_EQ(test.GetScore(), 0) << answer;
        test.EndTest();
    }
}

TEST_F(TTestRun, RefusesWhatTheBankCannotServe)
{
    TTest &test = Bank(); // largest tests: 9, 2, 2
    struct Row {
        std::int32_t level;
        std::int32_t count;
        const char *message;
    };
    const Row rows[] = {
        {1, 10, "В банке слишком мало вопросов для теста из 10 вопросов для классов 6-7."},
        {2, 3, "В банке слишком мало вопросов для теста из 3 вопросов для классов 8-9."},
        {3, 3, "В банке слишком мало вопросов для теста из 3 вопросов для классов 10-11."},
        {1, 0, "Число вопросов в тесте должно быть не меньше 1, а задано 0."},
        {3, -5, "Число вопросов в тесте должно быть не меньше 1, а задано -5."},
        {0, 1, "Неизвестная параллель классов: 0."},
        {4, 1, "Неизвестная параллель классов: 4."},
    };
    for (const auto &row : rows) {
        try {
            test.BeginTest(row.level, row.count);
            ADD_FAILURE() << "accepted " << row.level << "/" << row.count;
        } catch (const Error &error) {
            EXPECT_STREQ(error.what(), row.message);
        }
        EXPECT_FALSE(test.testRunning());
    }
    test.BeginTest(1, 9); // the engine is still usable
    EXPECT_TRUE(test.testRunning());
}

TEST_F(TTestRun, EmptySectionOneRefusesLevelsTwoAndThree)
{
    TTest &test = Bank({0, 5, 5, 5, 5, 5});
    EXPECT_THROW(test.BeginTest(2, 1), Error);
    EXPECT_THROW(test.BeginTest(3, 1), Error);
    // Level 1 draws from sections 1 to 3 together, 0 + 5 + 5 = 10; the other two levels need
    // section 1 for their first tier.
    test.BeginTest(1, 10);
    EXPECT_TRUE(test.testRunning());
}

#ifdef NDEBUG
TEST_F(TTestRun, CallsOutOfOrderNeverReadOutsideTheDrawOrders)
{
    TTest &test = Bank();
    test.CheckAnswer(1); // no test yet
    test.BeginTest(1, 1);
    test.CheckAnswer(1); // before the first question
    // An answer given before any question is ignored, even if its number would be right for some
    // question.
    EXPECT_EQ(test.GetScore(), 0);
    EXPECT_FALSE(test.NextQuestion().empty());
    EXPECT_TRUE(test.NextQuestion().empty()); // beyond the test's length
    EXPECT_EQ(test.tierAsked(1), 1);
}
#endif

// The best possible score is what a pupil gets who answers every question right.
TEST_F(TTestRun, BestPossibleScoreIsEveryAnswerRight)
{
    const std::string questions =
        m_dir.Write("best.txt", BankFixture::Numbered({9, 9, 9, 9, 9, 9}).QuestionFile());
    const std::string answers = m_dir.Write("none.txt", "1\r\nA\r\n");
    for (std::int32_t level = 1; level <= 3; ++level) {
        for (std::int32_t count = 1; count <= 9; ++count) {
            // Nine questions in section 1 are just enough for the longest test here. Level 2 with
            // 3 questions uses seed 203, so no two combinations share a seed.
            SeededRandomSource seeded(static_cast<std::uint64_t>(level * 100 + count));
            TTest test(questions, answers, seeded);
            test.BeginTest(level, count);
            for (std::int32_t i = 0; i < count; ++i)
                Answer(test, true);
            EXPECT_EQ(test.GetScore(), ClassBands::BestPossibleScore(level, count))
                << "level " << level << ", " << count << " questions";
        }
    }
    // The figures a teacher grades by, for a test of 10 questions.
    EXPECT_EQ(ClassBands::BestPossibleScore(1, 10), 10);
    // Ten right answers give 1 + 9 * 2 = 19 here and 1 + 2 + 8 * 3 = 27 at level 3.
    EXPECT_EQ(ClassBands::BestPossibleScore(2, 10), 19);
    EXPECT_EQ(ClassBands::BestPossibleScore(3, 10), 27);
    // 3 * 2147483647 - 3 goes beyond 32 bits, so the score must be computed in a wider type. An
    // unknown level or a count of 0 gives 0 instead of an error.
    EXPECT_EQ(ClassBands::BestPossibleScore(3, 2147483647), 6442450938);
    EXPECT_EQ(ClassBands::BestPossibleScore(4, 10), 0);
    EXPECT_EQ(ClassBands::BestPossibleScore(2, 0), 0);
}

} // namespace
} // namespace tavelin
