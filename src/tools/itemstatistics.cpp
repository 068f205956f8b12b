/*
 * Adds up pupils' answers per question and turns the sums into report rows with flags. Add files
 * each answer of a log entry under a number packed from bank version, section and place, keeping
 * running sums instead of the answers themselves. Rows unpacks those numbers in sorted order and
 * works out the averages, the correlation and the flags from the sums, so it can be called at any
 * point between Adds. BankTexts wraps a loaded question bank and is joined to the logged figures
 * by its fingerprint; without one, rows carry numbers but no texts.
 */
#include "itemstatistics.h"

#include "classbands.h"
#include "cp1251.h"
#include "randomsource.h"
#include "ttest.h"

#include <algorithm>
#include <cmath>

namespace tavelin::tools {

BankTexts::BankTexts(const std::string &questionFile, const std::string &answerList)
{
    static SeededRandomSource unused(0); // nothing is drawn
    m_test = std::make_unique<TTest>(questionFile, answerList, unused);
}

// Defined here because the header only declares TTest, and the unique_ptr needs the whole type to
// delete it.
BankTexts::~BankTexts() = default;

const std::string &BankTexts::fingerprint() const
{
    return m_test->fingerprint();
}

std::int32_t BankTexts::sectionCount(int section) const
{
    return m_test->sectionCount(section);
}

// Turns a section and a place, both from 1, into the test's running number from 0, or -1 when out
// of range. With 40 questions in section 1, section 2 place 5 gives 4 + 40 = 44.
std::int32_t BankTexts::Ordinal(std::int32_t section, std::int32_t place) const
{
    if (section < 1 || section > TTest::kSections || place < 1 ||
        place > m_test->sectionCount(section))
        return -1;
    std::int32_t ordinal = place - 1;
    for (int s = 1; s < section; ++s)
        ordinal += m_test->sectionCount(s);
    return ordinal;
}

std::string BankTexts::QuestionText(std::int32_t section, std::int32_t place) const
{
    const std::int32_t ordinal = Ordinal(section, place);
    return ordinal < 0 ? std::string() : Cp1251ToUtf8(m_test->questionText(ordinal));
}

std::int32_t BankTexts::Key(std::int32_t section, std::int32_t place) const
{
    const std::int32_t ordinal = Ordinal(section, place);
    return ordinal < 0 ? 0 : m_test->questionAnswer(ordinal);
}

// Answers are numbered from 1 and list entries from 0, so answer 1 reads entry 0.
std::string BankTexts::AnswerText(std::int32_t answer) const
{
    return Cp1251ToUtf8(m_test->answerListEntry(answer - 1));
}

void ItemStatistics::Add(const AnswersLogEntry &entry)
{
    // The index found here goes into the item keys, so versions may only be appended, never
    // reordered or removed.
    std::size_t version = 0;
    while (version < m_versions.size() && m_versions[version].first != entry.Fingerprint)
        ++version;
    if (version == m_versions.size())
        m_versions.emplace_back(entry.Fingerprint, 0);
    ++m_versions[version].second;
    ++m_tests;

    const int level = ClassBands::LevelOf(entry.Record.ClassBand);
    const std::int64_t best =
        level ? ClassBands::BestPossibleScore(level, entry.Record.QuestionCount) : 0;
    for (const AskedQuestion &asked : entry.Asked) {
        Figures &item = m_items[Key(version, asked.Section, asked.Place)];
        const auto count = [&](Share &share) {
            ++share.asked;
            share.right += asked.Right;
        };
        count(item.overall);
        // Tiers count from 1 and the array has three places, so an entry must arrive with tiers 1
        // to 3.
        count(item.tiers[static_cast<std::size_t>(asked.Tier - 1)]);
        if (level)
            count(item.bands[static_cast<std::size_t>(level - 1)]);
        item.seconds += static_cast<std::uint64_t>(asked.Seconds);
        // The latest right answer overwrites the one before; Rows shows it as the key when it has
        // no bank texts.
        if (asked.Right)
            item.markedRight = asked.Answer;
        else
            ++item.wrong[asked.Answer];
        if (best <= 0)
            continue;
        // The pupil's strength without this question: the rest of the score, as a share of the
        // best possible score.
        const double rest =
            static_cast<double>(entry.Record.Score - (asked.Right ? asked.Tier : 0)) /
            static_cast<double>(best);
        item.sumX += rest;
        item.sumXX += rest * rest;
        if (asked.Right)
            item.sumXRight += rest;
        // With a score of 24 out of a best 30, a right tier 2 answer leaves 22 / 30 = 0.73, which
        // counts as strong at the default two thirds.
        if (rest >= m_thresholds.strongShare) {
            ++item.strong;
            if (!asked.Right)
                ++item.strongWrong[asked.Answer];
        }
    }
}

std::vector<ItemStatistics::Row> ItemStatistics::Rows(const BankTexts *bank) const
{
    std::vector<std::uint64_t> keys;
    keys.reserve(m_items.size());
    for (const auto &[key, figures] : m_items)
        keys.push_back(key);
    std::optional<std::size_t> bankVersion;
    if (bank) {
        for (std::size_t v = 0; v < m_versions.size(); ++v)
            if (m_versions[v].first == bank->fingerprint())
                bankVersion = v;
        // A bank no log has met yet: every question of it is "never asked".
        if (!bankVersion)
            bankVersion = m_versions.size();
        // Only questions without figures are added, so none gets two rows.
        for (int s = 1; s <= TTest::kSections; ++s) {
            for (std::int32_t p = 1; p <= bank->sectionCount(s); ++p) {
                if (!m_items.count(Key(*bankVersion, s, p)))
                    keys.push_back(Key(*bankVersion, s, p));
            }
        }
    }
    // The map has no order of its own; the version sits in the highest bits, then section, then
    // place, so plain numeric order is the report's order.
    std::sort(keys.begin(), keys.end());

    std::vector<Row> rows;
    rows.reserve(keys.size());
    const Figures none;
    for (const std::uint64_t key : keys) {
        Row row;
        const std::size_t version = key >> 40;
        // An index past the known versions arises only from the bank's own questions above, so
        // `bank` is not null there.
        row.fingerprint =
            version < m_versions.size() ? m_versions[version].first : bank->fingerprint();
        row.section = static_cast<std::int32_t>((key >> 32) & 0xFF);
        row.place = static_cast<std::int32_t>(key & 0xFFFFFFFF);
        const auto found = m_items.find(key);
        const Figures &item = found == m_items.end() ? none : found->second;
        // Texts go only to rows of the bank's own version, since the same place in another version
        // may hold a different question.
        const BankTexts *texts = bankVersion && version == *bankVersion ? bank : nullptr;
        row.overall = item.overall;
        row.tiers = item.tiers;
        row.bands = item.bands;
        row.strong = item.strong;
        row.key = texts ? texts->Key(row.section, row.place) : item.markedRight;
        if (texts) {
            row.text = texts->QuestionText(row.section, row.place);
            row.keyText = texts->AnswerText(row.key);
        }
        const std::uint64_t n = item.overall.asked;
        if (n > 0)
            row.meanSeconds = static_cast<double>(item.seconds) / static_cast<double>(n);
        // Point-biserial correlation of "right" with the rest-of-test share.
        const std::uint64_t right = item.overall.right;
        // Both groups must have answers, or one of the two means below would divide by zero.
        if (n >= m_thresholds.discriminationAnswers && right > 0 && right < n) {
            const double mean = item.sumX / static_cast<double>(n);
            const double variance = item.sumXX / static_cast<double>(n) - mean * mean;
            // Equal strengths leave a variance of zero or a tiny rounding remainder, and dividing
            // by its root would give a meaningless index.
            if (variance > 1e-12) {
                const double meanRight = item.sumXRight / static_cast<double>(right);
                const double meanWrong =
                    (item.sumX - item.sumXRight) / static_cast<double>(n - right);
                const double p = static_cast<double>(right) / static_cast<double>(n);
                // Means of 0.7 and 0.5, a variance of 0.04 and half the answers right give 0.2 /
                // 0.2 * 0.5 = 0.5.
                row.discrimination =
                    (meanRight - meanWrong) / std::sqrt(variance) * std::sqrt(p * (1 - p));
            }
        }
        for (const auto &[answer, times] : item.wrong)
            row.wrong.push_back({answer, times, texts ? texts->AnswerText(answer) : ""});
        // The answers come from the map in rising order, and the stable sort keeps that order
        // among equal counts, so the cut below gives repeatable results.
        std::stable_sort(
            row.wrong.begin(), row.wrong.end(),
            [](const WrongAnswer &a, const WrongAnswer &b) { return a.times > b.times; });
        if (row.wrong.size() > kWrongShown)
            row.wrong.resize(kWrongShown);

        if (n == 0)
            row.flags.push_back({Flag::NeverAsked});
        if (item.strong >= m_thresholds.strongAnswers) {
            for (const auto &[answer, times] : item.strongWrong) {
                // Doubling avoids fractions: of 6 strong pupils, 3 on one answer are not enough, 4
                // are. Two answers cannot both pass half, so the search stops at the first.
                if (2 * times > item.strong) {
                    row.flags.push_back({Flag::WrongKey});
                    break;
                }
            }
        }
        // Each tier is judged by itself, so one question can carry several of these flags. By
        // default, 9 right of 10 is too easy, 2 of 10 too hard and 3 of 10 neither.
        for (int t = 0; t < 3; ++t) {
            const Share &share = item.tiers[static_cast<std::size_t>(t)];
            if (share.asked < m_thresholds.tierAnswers)
                continue;
            const double p = static_cast<double>(share.right) / static_cast<double>(share.asked);
            if (p >= m_thresholds.easy)
                row.flags.push_back({Flag::TooEasy, t + 1});
            else if (p <= m_thresholds.hard)
                row.flags.push_back({Flag::TooHard, t + 1});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tavelin::tools
