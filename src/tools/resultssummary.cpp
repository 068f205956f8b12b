/*
 * Gathers test scores into groups and turns each group into a table row with its count, lowest,
 * median and highest score. Add files a score under a key of typed class, class band and number of
 * questions, where a part the grouping does not ask for stays empty or 0. Rows works the figures
 * out afresh from the stored scores and sorts the rows; Write calls Rows, so the records have to
 * be added before either. ClassKey decides which spellings are one class, and NaturalLess puts the
 * classes in order.
 */
#include "resultssummary.h"

#include "classbands.h"

#include <algorithm>
#include <string_view>

namespace tavelin::tools {
namespace {

// The class bands in their natural order; any other label sorts after them.
int BandRank(std::string_view band)
{
    // LevelOf gives 0 for a label it does not know. Known levels start at 1 and become ranks from
    // 0, and an unknown label gets kLevels, one past the last known rank.
    const int level = ClassBands::LevelOf(band);
    return level ? level - 1 : ClassBands::kLevels;
}

std::string HalfString(std::int64_t twice)
{
    // The sign is written apart from the digits, since -1 / 2 is 0 and would lose it: -1 gives
    // "-0.5", 17 gives "8.5" and 16 gives "8".
    const std::int64_t magnitude = twice < 0 ? -twice : twice;
    std::string text = (twice < 0 ? "-" : "") + std::to_string(magnitude / 2);
    if (magnitude % 2)
        text += ".5";
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// "7 A" with a Latin A loses its blank, and the A is looked up as 0xE0, which gives the key of
// "7а". Both cases of a Latin letter share one entry, so b becomes в although only the capital
// looks like it. The table needs its 26 entries in alphabetical order; it is cut into pieces
// because a hex escape would swallow a following letter such as d or f.
std::string ClassKey(std::string_view cp1251)
{
    // Latin a to z as the Cyrillic letter each looks like in either case, else as itself.
    static constexpr std::string_view kLookAlikes = "\xE0\xE2\xF1" // a b c: а в с
                                                    "d\xE5"
                                                    "fg\xED"                        // e h: е н
                                                    "ij\xEAl\xEC"                   // k m: к м
                                                    "n\xEE\xF0qrs\xF2uvw\xF5\xF3z"; // o p t x y
    std::string key;
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte == '\t' || byte == 0xA0)
            continue;
        if (byte >= 'A' && byte <= 'Z')
            key += kLookAlikes[byte - 'A'];
        else if (byte >= 'a' && byte <= 'z')
            key += kLookAlikes[byte - 'a'];
        else if (byte >= 0xC0 && byte <= 0xDF) // А to Я
            key += static_cast<char>(byte + 0x20);
        else if (byte == 0xA8) // Ё
            key += '\xB8';
        else
            key += c;
    }
    return key;
}

bool NaturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t aFrom = i;
            const std::size_t bFrom = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            std::string_view x = a.substr(aFrom, i - aFrom);
            std::string_view y = b.substr(bFrom, j - bFrom);
            // Numbers are compared by length and then digit by digit, so a run too long for any
            // integer type cannot overflow. In a run of zeros find_first_not_of gives npos, which
            // min cuts to the run's size, leaving an empty text that counts as 0.
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            continue;
        }
        const auto x = static_cast<unsigned char>(a[i++]);
        const auto y = static_cast<unsigned char>(b[j++]);
        if (x != y)
            return x < y;
    }
    // Everything compared so far was equal, so the text with nothing left goes first: "7" before
    // "7а". "07" and "7" come out equal, neither less than the other.
    return a.size() - i < b.size() - j;
}

// Unlike ClassKey, this keeps blanks and leaves Latin letters Latin. Ё lies outside the alphabet's
// run of codes in Windows-1251 (0xA8, 0xB8) and would sort before А if it were not turned into е.
std::string NameKey(std::string_view cp1251)
{
    std::string key(cp1251);
    for (char &c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z')
            c = static_cast<char>(byte + 0x20);
        else if (byte >= 0xC0 && byte <= 0xDF)
            c = static_cast<char>(byte + 0x20);
        else if (byte == 0xA8 || byte == 0xB8)
            c = '\xE5';
    }
    return key;
}

void ResultsSummary::Add(const ResultRecord &record)
{
    std::string key;
    if (m_grouping.byClass) {
        key = ClassKey(record.ThirdField);
        std::vector<std::string> &spellings = m_spellings[key];
        // The first record of a class finds the list empty and so adds its spelling, which Rows
        // relies on when it takes front(). Past the limit a new spelling is dropped, but its score
        // still counts.
        if (spellings.size() < kSpellingsKept &&
            std::find(spellings.begin(), spellings.end(), record.ThirdField) == spellings.end())
            spellings.push_back(record.ThirdField);
    }
    m_scores[{std::move(key), record.ClassBand,
              m_grouping.byQuestionCount ? record.QuestionCount : 0}]
        .push_back(record.Score);
}

std::vector<ResultsSummary::Row> ResultsSummary::Rows() const
{
    std::vector<Row> rows;
    for (const auto &[key, stored] : m_scores) {
        std::vector<std::int32_t> scores = stored;
        std::sort(scores.begin(), scores.end());
        const std::size_t n = scores.size();
        // A group exists only once a score was put in it, so n is at least 1. Twice the median
        // stays whole: 5, 8, 9, 12 give 8 + 9 = 17, written "8.5". The 64-bit sum cannot overflow.
        const std::int64_t twiceMedian = n % 2 ? 2 * std::int64_t(scores[n / 2])
                                               : std::int64_t(scores[n / 2 - 1]) + scores[n / 2];
        Row row{{},
                {},
                std::get<1>(key),
                std::get<2>(key),
                n,
                scores.front(),
                HalfString(twiceMedian),
                scores.back()};
        if (m_grouping.byClass) {
            // Spellings are kept per class, not per row, so a class found in two bands shows the
            // same ones in both rows.
            const std::vector<std::string> &spellings = m_spellings.at(std::get<0>(key));
            row.typedClass = spellings.front();
            row.otherSpellings.assign(spellings.begin() + 1, spellings.end());
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const std::string aKey = ClassKey(a.typedClass);
        const std::string bKey = ClassKey(b.typedClass);
        // "07а" and "7а" are different keys that NaturalLess holds equal; plain byte order then
        // decides, so that rows of the two classes do not mix.
        if (aKey != bKey)
            return NaturalLess(aKey, bKey) || (!NaturalLess(bKey, aKey) && aKey < bKey);
        return std::tuple(BandRank(a.classBand), a.classBand, a.questionCount) <
               std::tuple(BandRank(b.classBand), b.classBand, b.questionCount);
    });
    return rows;
}

void ResultsSummary::Write(TableWriter &table) const
{
    // The headings are Russian in every language, like the log's labels that head the table of
    // tests: a spreadsheet's data headings, not messages.
    if (m_grouping.byClass)
        table.AddUtf8("ЮГП");
    table.AddUtf8("Класс");
    if (m_grouping.byQuestionCount) {
        table.AddUtf8("Количество вопросов");
        table.AddUtf8("Лучший возможный");
    }
    for (const char *heading : {"Тестов", "Минимум", "Медиана", "Максимум"})
        table.AddUtf8(heading);
    if (m_grouping.byClass)
        table.AddUtf8("Другие написания ЮГП");
    table.EndRow();
    for (const Row &row : Rows()) {
        if (m_grouping.byClass)
            table.AddText(row.typedClass);
        table.AddText(row.classBand);
        if (m_grouping.byQuestionCount) {
            table.AddNumber(row.questionCount);
            const int level = ClassBands::LevelOf(row.classBand);
            // A band without a level has no best score; the empty cell keeps the later columns
            // under their headings.
            if (level == 0)
                table.AddNumber(std::string_view());
            else
                table.AddNumber(ClassBands::BestPossibleScore(level, row.questionCount));
        }
        table.AddNumber(static_cast<std::int64_t>(row.tests));
        table.AddNumber(row.minimum);
        table.AddNumber(row.median);
        table.AddNumber(row.maximum);
        if (m_grouping.byClass) {
            std::string others;
            for (const std::string &spelling : row.otherSpellings)
                others += (others.empty() ? "" : "; ") + spelling;
            table.AddText(others);
        }
        table.EndRow();
    }
}

} // namespace tavelin::tools
