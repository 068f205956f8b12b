#include "ttest.h"

#include "cp1251.h"
#include "ioerror.h"
#include "textreader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace tavelin {
namespace {

// The sections each pool is made of, in pool order (see the pool table in the README).
struct PoolLayout {
    int count;
    std::array<int, 4> sections;
};
constexpr std::array<PoolLayout, TTest::kPools> kPoolLayout = {{
    {3, {1, 2, 3, 0}},
    {4, {2, 3, 4, 5}},
    {1, {1, 0, 0, 0}},
    {3, {3, 5, 6, 0}},
    {2, {2, 4, 0, 0}},
    {1, {1, 0, 0, 0}},
}};

// Pools by class level (rows) and tier (columns); 0: the level does not use the tier.
constexpr std::array<std::array<int, TTest::kTiers>, 3> kTierPools = {{
    {1, 0, 0},
    {3, 2, 0},
    {6, 5, 4},
}};

const char *ClassBand(std::int32_t classLevel)
{
    switch (classLevel) {
    case 1:
        return "6-7";
    case 2:
        return "8-9";
    case 3:
        return "10-11";
    }
    return "?";
}

} // namespace

TTest::TTest(const std::string &questionFile, const std::string &answerListFile,
             RandomSource &random)
    : m_random(random)
{
    LoadQuestions(questionFile);
    LoadAnswerList(answerListFile);
}

TTest::~TTest() = default;

namespace {

void DescrambleInto(const char *line, std::size_t size, std::int32_t shift, char *plain)
{
    assert(shift >= 0);
    // x = (b - 32 - shift) mod 224, the plain byte 255 - x. Worked out in byte arithmetic
    // without branches, so that the compiler vectorises the loop that dominates loading.
    const auto base = static_cast<unsigned char>(32 + shift % 224);
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const auto t = static_cast<unsigned char>(b - base);
        const unsigned char below = t >= 32 ? t - 32 : t + 192; // b < base: wrap into 0..223
        plain[i] = static_cast<char>(255 - (b >= base ? t : below));
    }
}

} // namespace

std::string TTest::Descramble(std::string_view line, std::int32_t shift)
{
    std::string plain(line.size(), '\0');
    DescrambleInto(line.data(), line.size(), shift, plain.data());
    return plain;
}

std::string TTest::Scramble(std::string_view plain, std::int32_t shift)
{
    assert(shift >= 0);
    const int offset = shift % 224;
    std::string stored(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int p = static_cast<unsigned char>(plain[i]);
        stored[i] = static_cast<char>(32 + (255 - p + offset) % 224);
    }
    return stored;
}

std::int32_t TTest::AnswerNumberFromLine(std::string_view plain)
{
    // The usual line, a few plain digits, taken at once: a large bank has a million of them.
    if (!plain.empty() && plain.size() <= 9) {
        std::int32_t value = 0;
        std::size_t i = 0;
        for (; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i)
            value = value * 10 + (plain[i] - '0');
        if (i == plain.size())
            return value;
    }
    std::size_t i = 0;
    while (i < plain.size() && plain[i] == ' ')
        ++i;
    plain.remove_prefix(i);
    std::int32_t value = 0;
    if (ParseInteger(plain, value))
        return value;
    // Not wholly an integer: the value of the digits before the first byte that does not fit.
    i = 0;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
        ++i;
    const bool hex = i < plain.size() && plain[i] == '$';
    if (hex)
        ++i;
    std::int64_t magnitude = 0;
    for (; i < plain.size(); ++i) {
        const char c = plain[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        const std::int64_t next = magnitude * (hex ? 16 : 10) + digit;
        if (next > std::numeric_limits<std::int32_t>::max())
            break;
        magnitude = next;
    }
    return static_cast<std::int32_t>(magnitude);
}

void TTest::LoadQuestions(const std::string &path)
{
    TextReader file(path);

    // All six counts and the rest of their line are read before a bad count is reported.
    bool countsValid = true;
    for (auto &count : SectionCount) {
        if (!file.ReadInteger(count) || count < 0)
            countsValid = false;
    }
    file.SkipLine();
    if (!countsValid)
        throw InOutError(IoCode::InvalidNumericInput);

    std::int64_t total = 0;
    for (int k = 0; k < kSections; ++k) {
        m_sectionStart[k] = static_cast<std::int32_t>(total);
        total += SectionCount[k];
        if (total > std::numeric_limits<std::int32_t>::max())
            throw InOutError(IoCode::InvalidNumericInput);
    }
    TotalCount = static_cast<std::int32_t>(total);
    for (int k = 0; k < kPools; ++k) {
        std::int64_t size = 0;
        for (int s = 0; s < kPoolLayout[k].count; ++s)
            size += SectionCount[kPoolLayout[k].sections[s] - 1];
        PoolSize[k] = static_cast<std::int32_t>(size); // a sum of sections, within TotalCount
    }

    // Every text line ends in at least one byte that becomes its zero byte, so the file's size
    // bounds the block (plus one for a last line without a line end).
    m_textBytes.reserve(file.FileSize() + 1);
    const std::uint64_t lineBound = file.FileSize() / 2 + 1;
    QuestionText.reserve(std::min<std::uint64_t>(TotalCount, lineBound));
    QuestionAnswer.reserve(QuestionText.capacity());

    // Answer lines are short: they are descrambled into a small buffer on the stack.
    std::array<char, 32> shortAnswer{};
    std::string longAnswer;
    for (std::int32_t q = 0; q < TotalCount && !file.AtEnd(); ++q) {
        const auto textShift = static_cast<std::int32_t>((2 * std::int64_t(q)) % 224);
        QuestionText.push_back(m_textBytes.size());
        file.ReadLineWith([&](const char *bytes, std::size_t n) {
            DescrambleInto(bytes, n, textShift, m_textBytes.Extend(n));
        });
        *m_textBytes.Extend(1) = '\0';

        std::size_t answerSize = 0;
        longAnswer.clear();
        file.ReadLineWith([&](const char *bytes, std::size_t n) {
            if (longAnswer.empty() && answerSize + n <= shortAnswer.size()) {
                DescrambleInto(bytes, n, textShift + 1, shortAnswer.data() + answerSize);
                answerSize += n;
                return;
            }
            if (longAnswer.empty())
                longAnswer.assign(shortAnswer.data(), answerSize);
            const std::size_t at = longAnswer.size();
            longAnswer.resize(at + n);
            DescrambleInto(bytes, n, textShift + 1, longAnswer.data() + at);
        });
        QuestionAnswer.push_back(AnswerNumberFromLine(
            longAnswer.empty() ? std::string_view(shortAnswer.data(), answerSize) : longAnswer));
    }
}

void TTest::LoadAnswerList(const std::string &path)
{
    TextReader file(path);
    std::int32_t count = 0;
    const bool valid = file.ReadInteger(count);
    file.SkipLine();
    if (!valid || count < 0)
        throw InOutError(IoCode::InvalidNumericInput);
    AnswerListCount = count;
    std::string line;
    for (std::int32_t i = 0; i < count && !file.AtEnd(); ++i) {
        file.ReadLine(line);
        AnswerList.push_back(line);
    }
}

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

std::string_view TTest::questionText(std::int32_t ordinal) const
{
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= QuestionText.size())
        return {};
    return std::string_view(m_textBytes.data() + QuestionText[static_cast<std::size_t>(ordinal)]);
}

std::int32_t TTest::questionAnswer(std::int32_t ordinal) const
{
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= QuestionAnswer.size())
        return 0;
    return QuestionAnswer[static_cast<std::size_t>(ordinal)];
}

std::int32_t TTest::poolQuestion(int pool, std::int32_t position) const
{
    assert(pool >= 1 && pool <= kPools);
    assert(position >= 0 && position < PoolSize[pool - 1]);
    const PoolLayout &layout = kPoolLayout[pool - 1];
    for (int s = 0; s < layout.count; ++s) {
        const int section = layout.sections[s] - 1;
        if (position < SectionCount[section])
            return m_sectionStart[section] + position;
        position -= SectionCount[section];
    }
    return -1;
}

int TTest::PoolForTier(std::int32_t classLevel, int tier)
{
    if (classLevel < 1 || classLevel > 3 || tier < 1 || tier > kTiers)
        return 0;
    return kTierPools[classLevel - 1][tier - 1];
}

std::int32_t TTest::LargestTest(std::int32_t classLevel) const
{
    std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    for (int t = 1; t <= kTiers; ++t) {
        if (const int pool = PoolForTier(classLevel, t))
            largest = std::min(largest, PoolSize[pool - 1]);
    }
    return PoolForTier(classLevel, 1) ? largest : 0;
}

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
                    " вопросов для классов " + ClassBand(classLevel) + ".");
    }

    for (auto &order : DrawOrder)
        order.clear();
    TestLength = questionCount;
    ClassLevel = classLevel;
    TierAsked = {};
    Score = 0;
    Tier = 1;
    for (int t = 1; t <= kTiers; ++t) {
        if (const int pool = PoolForTier(classLevel, t))
            TierPool[t - 1] = pool;
    }
    std::vector<bool> taken;
    for (int t = 1; t <= classLevel; ++t)
        DrawTier(t, taken);
    m_running = true;
}

void TTest::DrawTier(int tier, std::vector<bool> &taken)
{
    const std::int32_t size = PoolSize[TierPool[tier - 1] - 1];
    auto &order = DrawOrder[tier - 1];
    order.reserve(static_cast<std::size_t>(TestLength));
    // Taken marks for the whole pool when the test covers a good part of it; for a short test
    // from a huge pool, a set of the positions drawn so far gives the same draw at little cost.
    const bool markWholePool = size / 64 <= TestLength;
    std::unordered_set<std::int32_t> drawn;
    if (markWholePool)
        taken.assign(static_cast<std::size_t>(size), false);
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
    const bool inRange = m_running && TierAsked[t - 1] < TestLength;
    assert(inRange && "NextQuestion beyond the test's length");
    if (!inRange)
        return {};
    const std::int32_t position = DrawOrder[t - 1][static_cast<std::size_t>(TierAsked[t - 1])];
    ++TierAsked[t - 1];
    return std::string(poolText(TierPool[t - 1], position));
}

void TTest::CheckAnswer(std::int32_t answerNumber)
{
    const int t = Tier;
    const bool asked = m_running && TierAsked[t - 1] > 0;
    assert(asked && "CheckAnswer before NextQuestion");
    if (!asked)
        return;
    const std::int32_t position = DrawOrder[t - 1][static_cast<std::size_t>(TierAsked[t - 1] - 1)];
    if (answerNumber == poolAnswer(TierPool[t - 1], position)) {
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

} // namespace tavelin

namespace tavelin {

void TTest::TextBlock::reserve(std::size_t bytes)
{
    if (bytes > m_block.size())
        m_block.resize(bytes);
}

char *TTest::TextBlock::Extend(std::size_t n)
{
    if (m_size + n > m_block.size())
        m_block.resize(std::max(m_block.size() * 2, m_size + n));
    char *at = m_block.data() + m_size;
    m_size += n;
    return at;
}

} // namespace tavelin
