#pragma once

#include "answerlisttarget.h"
#include "answerslog.h"
#include "classbands.h"
#include "clock.h"
#include "ioerror.h"
#include "questionfile.h"
#include "randomsource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The test engine: the question bank with its six section pools and the adaptive test run.
//
// Texts are Windows-1251 bytes throughout. Question ordinals are 0-based places in the question
// file; pools, tiers and sections are numbered from 1 as the teachers know them.
// Fixed names: the class, its operations and its PascalCase fields (see README, Naming).
class TTest {
public:
    static constexpr int kSections = QuestionFile::kSections;
    static constexpr int kPools = ClassBands::kPools;
    static constexpr int kTiers = ClassBands::kTiers;

    // Reads the question file and the answer-list file and builds the pools. Raises InOutError
    // for a file that cannot be opened or read, and for a count that is not a whole integer of
    // 0 or more ("Invalid numeric input"); FileContentError for a file that holds fewer questions
    // or entries than its counts promise, and for an answer list of no entries. Nothing stays
    // allocated then.
    TTest(const std::string &questionFile, const std::string &answerListFile, RandomSource &random);
    virtual ~TTest();
    TTest(const TTest &) = delete;
    TTest &operator=(const TTest &) = delete;

    // Turns a scrambled question-file line with the given shift back into plain text.
    static std::string Descramble(std::string_view line, std::int32_t shift)
    {
        return QuestionFile::Descramble(line, shift);
    }
    // The inverse, for tools that write question files. Plain bytes must lie in 32 to 255.
    static std::string Scramble(std::string_view plain, std::int32_t shift)
    {
        return QuestionFile::Scramble(plain, shift);
    }
    // The answer number of a plain answer line (see QuestionFile).
    static std::int32_t AnswerNumberFromLine(std::string_view plain)
    {
        return QuestionFile::AnswerNumberFromLine(plain);
    }

    // Replaces the list's entries by the answer list; entry i has answer number i + 1.
    void FillAnswerList(AnswerListTarget &list) const;

    // Starts a test for class level 1 to 3 with the given number of questions. Raises Error,
    // leaving no test running, when the class level is unknown or a pool the level draws from
    // cannot serve that many distinct questions.
    void BeginTest(std::int32_t classLevel, std::int32_t questionCount);
    // The text of the next question at the current tier.
    std::string NextQuestion();
    // Grades the answer to the question returned last, adds to the score, moves the tier.
    void CheckAnswer(std::int32_t answerNumber);
    std::int32_t GetScore() const { return Score; }
    // Releases the test's draw orders.
    void EndTest();

    // The questions of the current or last test answered so far, in order. Their seconds are
    // read from `clock` when one is set (the question given, then the answer taken), else 0.
    const std::vector<AskedQuestion> &asked() const { return m_asked; }
    void SetAnswerClock(Clock *clock) { m_answerClock = clock; }
    // A short fingerprint of the bank as loaded (see BankFingerprint), worked out on the first
    // call: a load costs nothing more when no one asks.
    const std::string &fingerprint() const;

    // The largest question count a class level can serve: its smallest pool.
    std::int32_t LargestTest(std::int32_t classLevel) const
    {
        return Pools.LargestTest(classLevel);
    }
    // The pool that serves a tier at a class level, or 0 when the level does not use the tier.
    static int PoolForTier(std::int32_t classLevel, int tier)
    {
        return ClassBands::PoolForTier(classLevel, tier);
    }

    // Read-only view of the bank and of the test in progress.
    std::int32_t sectionCount(int section) const { return SectionCount[section - 1]; }
    std::int32_t totalCount() const { return TotalCount; }
    std::int32_t poolSize(int pool) const { return Pools.size(pool); }
    // The question ordinal at a 0-based position of a pool.
    std::int32_t poolQuestion(int pool, std::int32_t position) const
    {
        return Pools.Question(pool, position);
    }
    // Question texts are descrambled when they are asked for.
    std::string poolText(int pool, std::int32_t position) const
    {
        return questionText(poolQuestion(pool, position));
    }
    std::int32_t poolAnswer(int pool, std::int32_t position) const
    {
        return questionAnswer(poolQuestion(pool, position));
    }
    std::string questionText(std::int32_t ordinal) const { return m_bank.Text(ordinal); }
    std::int32_t questionAnswer(std::int32_t ordinal) const { return m_bank.Answer(ordinal); }
    // The question file as loaded, for tools that look at every question.
    const QuestionFile &questionFile() const { return m_bank; }
    std::int32_t answerListCount() const { return AnswerListCount; }
    std::string_view answerListEntry(std::int32_t index) const;

    bool testRunning() const { return m_running; }
    std::int32_t testLength() const { return TestLength; }
    std::int32_t classLevel() const { return ClassLevel; }
    std::int32_t tier() const { return Tier; }
    std::int32_t tierAsked(int tier) const { return TierAsked[tier - 1]; }
    const std::vector<std::int32_t> &drawOrder(int tier) const { return DrawOrder[tier - 1]; }

private:
    void LoadAnswerList(const std::string &path);
    void DrawTier(int tier, std::vector<bool> &taken);

    RandomSource &m_random;

    // The question file as read: each question's text stays scrambled in it until it is asked
    // for, so that a large bank costs little more than its file and loads at reading speed.
    // A bank is taken only when the file holds every question its counts promise.
    QuestionFile m_bank;
    std::array<std::int32_t, kSections> SectionCount{};
    std::int32_t TotalCount = 0;
    SectionPools Pools;

    std::int32_t AnswerListCount = 0;
    std::vector<std::string> AnswerList; // entries present in the file

    std::array<std::vector<std::int32_t>, kTiers> DrawOrder;
    std::array<int, kTiers> TierPool{}; // the pool bound to each tier, 0 when unbound
    std::int32_t TestLength = 0;
    std::int32_t ClassLevel = 0;
    std::int32_t Tier = 0;
    std::array<std::int32_t, kTiers> TierAsked{};
    std::int32_t Score = 0;
    bool m_running = false;

    Clock *m_answerClock = nullptr;
    std::vector<AskedQuestion> m_asked;
    std::int32_t m_lastOrdinal = -1; // the question given last
    std::time_t m_givenAt = 0;
    mutable std::string m_fingerprint;
};

// FNV-1a (64 bits) over a bank as the program reads it: the six section counts, each question's
// stored lines and the answer list's count and entries, each followed by a line end; as "fnv"
// and 16 lower-case hexadecimal digits. A Ctrl-Z end and anything after it
// do not count, so a bank saved again unchanged keeps its fingerprint.
std::string BankFingerprint(const QuestionFile &bank, std::int32_t answerListCount,
                            const std::vector<std::string> &answerList);

} // namespace tavelin
