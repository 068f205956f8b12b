/*
 * Runs a test whose difficulty follows the answers. The constructor checks the question file's
 * counts and loads the answer list; BeginTest() then draws distinct pool positions for each tier
 * up to the class level. NextQuestion() and CheckAnswer() take turns: one hands out the next
 * position of the current tier, the other scores that same position and moves the tier up or down.
 * EndTest() drops the draws but keeps the score and the record of answers. Apart from that cycle,
 * fingerprint() condenses the bank and the answer list into a short text.
 */
#include "ttest.h"

#include "answerlist.h"
#include "ioerror.h"
#include "textreader.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <unordered_set>

namespace tavelin {

TTest::TTest(const std::string &questionFile, const std::string &answerListFile,
             RandomSource &random)
    : m_random(random), m_bank(questionFile)
{
    // All six counts and the rest of their line are read before a bad count is reported.
    if (!m_bank.countsValid() && m_bank.promisedCount() >= 0)
        throw FileContentError::QuestionsMissing(questionFile, m_bank.promisedCount(),
                                                 m_bank.questionsInFile());
    // Reached only with a negative promisedCount(), when there is no promised number to report.
    if (!m_bank.countsValid())
        throw InOutError(IoCode::InvalidNumericInput, questionFile);
    // Counts are believed only as far as the file holds them: a question past its end would be
    // an empty text with answer 0, which no pupil can answer, and nothing may be sized by them.
    if (m_bank.questionsInFile() < m_bank.totalCount()) {
        throw FileContentError::QuestionsMissing(questionFile, m_bank.totalCount(),
                                                 m_bank.questionsInFile());
    }
    // Copied only after the checks above, because the pools are built from these counts.
    SectionCount = m_bank.sectionCounts();
    TotalCount = m_bank.totalCount();
    Pools = SectionPools(SectionCount);
    LoadAnswerList(answerListFile);
}

TTest::~TTest() = default;

void TTest::LoadAnswerList(const std::string &path)
{
    AnswerListFile file = AnswerListFile::Read(path);
    // Checked before the members are assigned, so a refused list leaves them untouched.
    file.RequireUsable(path);
    AnswerList = std::move(file.entries);
    AnswerListCount = file.promised;
}

// Goes by the promised count, not by the entries held; an index past the entries adds an empty
// text, so the numbering still runs up to the count.
void TTest::FillAnswerList(AnswerListTarget &list) const
{
    list.Clear();
    for (std::int32_t i = 0; i < AnswerListCount; ++i)
        list.Add(answerListEntry(i));
}

std::string_view TTest::answerListEntry(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= AnswerList.size())
        return {};
    return AnswerList[static_cast<std::size_t>(index)];
}

// The refusals come before the first assignment, so a refused call leaves an earlier test as it
// was.
void TTest::BeginTest(std::int32_t classLevel, std::int32_t questionCount)
{
    // Refuse what the draw could never satisfy; it would otherwise go on drawing for good.
    if (classLevel < 1 || classLevel > 3)
        throw Error("Неизвестная параллель классов: " + std::to_string(classLevel) + ".");
    if (questionCount < 1) {
        throw Error("Число вопросов в тесте должно быть не меньше 1, а задано " +
                    std::to_string(questionCount) + ".");
    }
    if (questionCount > LargestTest(classLevel)) {
        throw Error("В банке слишком мало вопросов для теста из " + std::to_string(questionCount) +
                    " вопросов для классов " + std::string(ClassBands::Name(classLevel)) + ".");
    }

    // Clears the tiers above the class level too, which the loop below does not draw again.
    for (auto &order : DrawOrder)
        order.clear();
    TestLength = questionCount;
    ClassLevel = classLevel;
    TierAsked = {};
    Score = 0;
    m_asked.clear();
    m_lastOrdinal = -1;
    Tier = 1;
    for (int t = 1; t <= kTiers; ++t) {
        if (const int pool = PoolForTier(classLevel, t))
            TierPool[t - 1] = pool;
    }
    // Shared between the tiers to reuse its storage; DrawTier() resets it before use.
    std::vector<bool> taken;
    // Each tier gets a full TestLength of positions, since the answers may keep a pupil in one
    // tier throughout: at class level 1 the tier never leaves 1.
    for (int t = 1; t <= classLevel; ++t)
        DrawTier(t, taken);
    m_running = true;
}

// Fills one tier's order with TestLength distinct positions. With 20 questions, a pool of 1000 is
// marked whole (1000 / 64 = 15, not above 20), while a pool of 2000 (31) uses the set.
void TTest::DrawTier(int tier, std::vector<bool> &taken)
{
    const std::int32_t size = Pools.size(TierPool[tier - 1]);
    auto &order = DrawOrder[tier - 1];
    order.reserve(static_cast<std::size_t>(TestLength));
    // Taken marks for the whole pool when the test covers a good part of it; for a short test
    // from a huge pool, a set of the positions drawn so far gives the same draw at little cost.
    const bool markWholePool = size / 64 <= TestLength;
    std::unordered_set<std::int32_t> drawn;
    if (markWholePool)
        taken.assign(static_cast<std::size_t>(size), false);
    // Repeats and out-of-range numbers are dropped and drawn again, so this ends only if the pool
    // holds at least TestLength positions; BeginTest() checks that through LargestTest(). Both
    // ways of marking reject the same numbers, so they use up the random source alike.
    while (static_cast<std::int32_t>(order.size()) < TestLength) {
        const std::int32_t r = m_random.Below(size);
        if (r < 0 || r >= size)
            continue;
        if (markWholePool) {
            if (taken[static_cast<std::size_t>(r)])
                continue;
            taken[static_cast<std::size_t>(r)] = true;
        } else if (!drawn.insert(r).second) {
            continue;
        }
        order.push_back(r);
    }
}

std::string TTest::NextQuestion()
{
    const int t = Tier;
    // The limit holds per tier and keeps the index below inside DrawOrder. Where assertions are
    // compiled out, a call beyond it returns an empty text and changes nothing.
    const bool inRange = m_running && TierAsked[t - 1] < TestLength;
    assert(inRange && "NextQuestion beyond the test's length");
    if (!inRange)
        return {};
    const std::int32_t position = DrawOrder[t - 1][static_cast<std::size_t>(TierAsked[t - 1])];
    ++TierAsked[t - 1];
    m_lastOrdinal = poolQuestion(TierPool[t - 1], position);
    if (m_answerClock)
        m_givenAt = m_answerClock->Now();
    return std::string(poolText(TierPool[t - 1], position));
}

// Finds the question through the current Tier, which this call may change, so it must be called
// once for each NextQuestion().
void TTest::CheckAnswer(std::int32_t answerNumber)
{
    const int t = Tier;
    const bool asked = m_running && TierAsked[t - 1] > 0;
    assert(asked && "CheckAnswer before NextQuestion");
    if (!asked)
        return;
    const std::int32_t position = DrawOrder[t - 1][static_cast<std::size_t>(TierAsked[t - 1] - 1)];
    const bool right = answerNumber == poolAnswer(TierPool[t - 1], position);
    AskedQuestion taken;
    taken.Section = 1;
    taken.Place = m_lastOrdinal + 1;
    // Turns the zero-based ordinal into section and place, both from 1. With sections of 10 and 20
    // questions, ordinal 12 gives place 13, then 13 - 10 = 3 in section 2.
    while (taken.Section < kSections && taken.Place > SectionCount[taken.Section - 1]) {
        taken.Place -= SectionCount[taken.Section - 1];
        ++taken.Section;
    }
    taken.Tier = t;
    taken.Answer = answerNumber;
    taken.Right = right;
    // Held at 0 or more in case the clock was set back in between.
    if (m_answerClock)
        taken.Seconds = std::max<std::int64_t>(0, m_answerClock->Now() - m_givenAt);
    m_asked.push_back(taken);
    // Points are those of the tier asked, added before it moves. At class level 3, right, right,
    // wrong, right gives 1 + 2 + 0 + 2 = 5 and ends in tier 3.
    if (right) {
        Score += t;
        if (Tier < ClassLevel)
            ++Tier;
    } else if (Tier > 1) {
        --Tier;
    }
}

void TTest::EndTest()
{
    for (auto &order : DrawOrder) {
        order.clear();
        order.shrink_to_fit();
    }
    m_running = false;
}

const std::string &TTest::fingerprint() const
{
    // Computed on first use and then kept, so a later change to the answer list would not show in
    // it.
    if (m_fingerprint.empty())
        m_fingerprint = BankFingerprint(m_bank, AnswerListCount, AnswerList);
    return m_fingerprint;
}

namespace {

// The state carries over between calls: adding "ab" equals adding "a" and then "b", so callers
// must separate fields themselves.
class Fnv1a64 {
public:
    void Add(std::string_view bytes)
    {
        std::uint64_t h = m_hash;
        for (const char c : bytes) {
            // Without the cast, a byte above 127 would be sign-extended where char is signed, and
            // the hash would differ between platforms.
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ull;
        }
        m_hash = h;
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

} // namespace

// The line feeds keep neighbouring fields apart: counts 1 and 23 would otherwise hash like 12 and
// 3. Changing the order, the separators or the number format changes the fingerprint of an
// unchanged bank.
std::string BankFingerprint(const QuestionFile &bank, std::int32_t answerListCount,
                            const std::vector<std::string> &answerList)
{
    Fnv1a64 hash;
    for (const std::int32_t count : bank.sectionCounts()) {
        hash.Add(std::to_string(count));
        hash.Add("\n");
    }
    bank.ForEachQuestion([&](std::int32_t, std::string_view text, std::string_view answer) {
        hash.Add(text);
        hash.Add("\n");
        hash.Add(answer);
        hash.Add("\n");
    });
    // Hashed apart from the entries, because the promised count need not equal their number.
    hash.Add(std::to_string(answerListCount));
    hash.Add("\n");
    for (const std::string &entry : answerList) {
        hash.Add(entry);
        hash.Add("\n");
    }
    // A letter in front: a spreadsheet would take sixteen digits, or digits with one "e" among
    // them, for a number and change them.
    char text[20];
    // Zero padding fixes the length at 3 + 16 characters, which with the closing zero fills the 20
    // bytes exactly.
    std::snprintf(text, sizeof text, "fnv%016llx", static_cast<unsigned long long>(hash.value()));
    return text;
}

} // namespace tavelin
