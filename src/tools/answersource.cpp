#include "answersource.h"

#include "cp1251.h"
#include "translation.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string CodePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

using Fail = std::function<void(std::size_t, std::string)>;

// The control characters an answer may not hold, whether it was written in Windows-1251 or in
// UTF-8.
bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// An answer in Windows-1251 already: taken as it is, once it holds no control character.
bool TakeWindows1251Answer(const BankSource::Field &field, const Fail &fail, std::string &answer)
{
    for (std::size_t i = 0; i < field.text.size(); ++i) {
        const char32_t c = Cp1251ToUnicode(static_cast<unsigned char>(field.text[i]));
        if (IsControl(c)) {
            fail(field.Offset(i),
                 Format(Tr("control character %1 in the answer"), CodePointName(c)));
            return false;
        }
    }
    answer = field.text;
    return true;
}

// An answer in UTF-8, turned into Windows-1251; false at the first character that cannot be.
bool ConvertUtf8Answer(const BankSource::Field &field, const Fail &fail, std::string &answer)
{
    char32_t c = 0;
    for (std::size_t i = 0; i < field.text.size();) {
        const std::size_t len = DecodeUtf8(field.text, i, c);
        if (len == 0) {
            fail(field.Offset(i), Tr("not valid UTF-8"));
            return false;
        }
        if (IsControl(c)) {
            fail(field.Offset(i),
                 Format(Tr("control character %1 in the answer"), CodePointName(c)));
            return false;
        }
        const auto byte = UnicodeToCp1251(c);
        if (!byte) {
            fail(field.Offset(i), NotInWindows1251(std::string_view(field.text).substr(i, len), c));
            return false;
        }
        answer += static_cast<char>(*byte);
        i += len;
    }
    return true;
}

// The words a teacher puts atop an answer column, lower-cased in Windows-1251, with ':' or blanks
// around them taken off. Only a cell that holds such a word alone counts, so that an answer that
// merely begins with one ("Ответ неверный") is kept.
bool IsHeading(std::string_view answer)
{
    std::string word;
    for (char c : answer) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF))
            b = static_cast<unsigned char>(b + 32);
        else if (b == 0xA8) // Ё
            b = 0xB8;
        word += static_cast<char>(b);
    }
    const std::size_t first = word.find_first_not_of(" :");
    if (first == std::string::npos)
        return false;
    word = word.substr(first, word.find_last_not_of(" :") - first + 1);
    static const char *const kHeadings[] = {"ответ",
                                            "ответы",
                                            "варианты",
                                            "варианты ответов",
                                            "вариант ответа",
                                            "варианты ответа",
                                            "answer",
                                            "answers",
                                            "answer(s)",
                                            "№",
                                            "правильный ответ",
                                            "правильные ответы"};
    for (const char *heading : kHeadings) {
        if (word == Utf8ToCp1251Replacing(heading))
            return true;
    }
    return false;
}

// A whole number with blanks around it, as the program writes its count line; nullopt for any
// other text or a number above `most`.
std::optional<std::size_t> WholeNumber(std::string_view text, std::size_t most)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::size_t>(c - '0');
        if (digit > most || value > (most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The length of the run of digits at `pos` of `text`.
std::size_t Digits(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - pos;
}

} // namespace

std::string SpreadsheetReformatting(std::string_view answer)
{
    const std::size_t first = answer.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::string_view text = answer.substr(first, answer.find_last_not_of(' ') + 1 - first);
    if (text.starts_with('-') || text.starts_with('+'))
        text.remove_prefix(1);
    const std::size_t whole = Digits(text, 0);
    if (whole == 0)
        return {};
    // The fraction a number format adds: ".00" or ",00" by the spreadsheet's language.
    std::size_t pos = whole;
    std::size_t fraction = 0;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        fraction = Digits(text, pos + 1);
        pos += 1 + fraction;
    }
    if (pos + 2 < text.size() && (text[pos] == 'E' || text[pos] == 'e') &&
        (text[pos + 1] == '+' || text[pos + 1] == '-') &&
        pos + 2 + Digits(text, pos + 2) == text.size()) {
        // TRANSLATORS: this and the next two say what an answer looks like; they stand alone
        // after "entry 3 "1.00E+03": " and in "answer 3 "1.00E+03" looks like ...".
        return Tr("scientific notation, as a spreadsheet shows a number typed like 1e3 or a long "
                  "one");
    }
    if (fraction == 2 && pos + 1 == text.size() && text[pos] == '%')
        return Tr("a percentage with two decimals, as a spreadsheet shows one typed like 10%");
    if (fraction == 0 && whole <= 2 && text.size() == whole + 6 && text[whole] == ':' &&
        Digits(text, whole + 1) == 2 && text.substr(whole + 3) == ":00") {
        return Tr("a time with seconds \":00\", as a spreadsheet shows one typed like 12:30");
    }
    return {};
}

bool AnswerSource::Parse(std::string_view bytes, SourceEncoding encoding, SourceProblems &problems)
{
    m_answers.clear();
    m_lines.clear();
    if (auto workbook = WorkbookMessage(bytes)) {
        problems.Add(0, 0, std::move(*workbook));
        return false;
    }
    std::string decoded;
    if (!TakeEncoding(bytes, encoding, decoded, problems))
        return false;

    const std::size_t before = problems.total;
    std::vector<BankSource::Field> fields;
    std::size_t lineNumber = 0;
    std::size_t emptyLine = 0; // the first of the empty lines since the last answer
    for (std::size_t pos = 0; pos < bytes.size();) {
        ++lineNumber;
        std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        const std::string_view line = bytes.substr(pos, end - pos);
        const std::size_t lineStart = pos;
        const Fail fail = [&](std::size_t at, std::string message) {
            problems.Add(lineNumber, SourceColumn(line, at, m_encoding), std::move(message));
        };
        std::size_t unclosed = std::string_view::npos;
        const bool split = BankSource::SplitFields(line, fields, fail, '\t', &unclosed);
        if (unclosed != std::string_view::npos) {
            const std::size_t column = SourceColumn(line, unclosed, m_encoding);
            if (const auto cell = BankSource::FollowQuotedCell(bytes, lineStart + unclosed, '\t')) {
                problems.Add(lineNumber, column,
                             Format(Tr("a cell holds a line break; answers are one line (the cell "
                                       "goes on to line %1; take the line break out of it in the "
                                       "spreadsheet)"),
                                    lineNumber + cell->lineBreaks));
                lineNumber += cell->lineBreaks;
                end = std::min(cell->lineEnd, bytes.size());
            } else {
                problems.Add(lineNumber, column, UnclosedQuote());
            }
        }
        pos = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
        if (!split)
            continue;
        // Comments as in the bank source: a heading such as "# Ответы" numbers no answer.
        if (line.starts_with('#') || (fields[0].quoted && fields[0].text.starts_with('#')))
            continue;
        while (fields.size() > 1 && fields.back().text.find_first_not_of(' ') == std::string::npos)
            fields.pop_back();
        if (fields.size() > 1) {
            fail(fields[1].start - 1, Tr("a tab in the answer (one answer a line, in one column)"));
            continue;
        }
        const BankSource::Field &field = fields[0];
        if (field.text.empty()) {
            if (emptyLine == 0)
                emptyLine = lineNumber;
            continue;
        }
        if (emptyLine != 0) {
            problems.Add(emptyLine, 1,
                         Tr("an empty line before the last answer: every line is an answer, "
                            "numbered by its place, so the answers after it would move on by "
                            "one"));
            emptyLine = 0;
        }

        std::string answer;
        const bool good = m_encoding == SourceEncoding::Windows1251
                              ? TakeWindows1251Answer(field, fail, answer)
                              : ConvertUtf8Answer(field, fail, answer);
        if (good) {
            m_answers.push_back(std::move(answer));
            m_lines.push_back(lineNumber);
        }
    }
    if (problems.total == before && m_answers.empty())
        problems.Add(0, 0, Tr("the source holds no answer"));
    if (problems.total == before)
        RefuseShiftingFirstLine(problems);
    return problems.total == before;
}

ShiftingFirstEntry FirstEntryShifts(const std::function<std::string_view(std::size_t)> &entry,
                                    std::size_t entries)
{
    if (entries == 0)
        return ShiftingFirstEntry::None;
    const std::string_view first = entry(0);
    const std::optional<std::size_t> count = WholeNumber(first, entries);
    // A list of numbers alone (a mathematics test) may well begin with the number of the
    // answers after it; only answers in words show that a count line stands above them.
    if (count && *count >= 1 && *count + 1 == entries) {
        for (std::size_t i = 1; i < entries; ++i) {
            if (!WholeNumber(entry(i), std::numeric_limits<std::size_t>::max()))
                return ShiftingFirstEntry::CountLine;
        }
    }
    return IsHeading(first) ? ShiftingFirstEntry::Heading : ShiftingFirstEntry::None;
}

void AnswerSource::RefuseShiftingFirstLine(SourceProblems &problems) const
{
    const std::string &first = m_answers.front();
    const std::size_t rest = m_answers.size() - 1;
    const auto entry = [&](std::size_t i) {
        return std::string_view(m_answers[i]);
    };
    switch (FirstEntryShifts(entry, m_answers.size())) {
    case ShiftingFirstEntry::CountLine:
        // Refused rather than passed through: the count line cannot be told from a first answer
        // that is a number, and either guess, when wrong, moves every answer number by one
        // without a word. An answer list needs no packing: check and the program read it as it
        // is.
        problems.Add(m_lines.front(), 1,
                     Trn("this is already an answer list in the program's form: its first line, "
                         "%n, counts the %n answer after it, and would become answer 1; use the "
                         "file as it is, or take the count line off and pack the rest",
                         "this is already an answer list in the program's form: its first line, "
                         "%n, counts the %n answers after it, and would become answer 1; use the "
                         "file as it is, or take the count line off and pack the rest",
                         rest));
        break;
    case ShiftingFirstEntry::Heading:
        problems.Add(m_lines.front(), 1,
                     Format(Tr("\"%1\" looks like a heading, not an answer: it would become "
                               "answer 1 and move every answer number by one; delete the row, or "
                               "start it with \"#\" to keep it as a comment"),
                            Cp1251ToUtf8(first)));
        break;
    case ShiftingFirstEntry::None:
        break;
    }
}

bool AnswerSource::TakeEncoding(std::string_view &bytes, SourceEncoding encoding,
                                std::string &decoded, SourceProblems &problems)
{
    m_encoding = encoding;
    m_utf16 = false;
    if (HasUtf16ByteOrderMark(bytes)) {
        if (!DecodeUtf16(bytes, decoded, problems))
            return false;
        bytes = decoded;
        m_encoding = SourceEncoding::Utf8;
        m_utf16 = true;
    }
    if (m_encoding == SourceEncoding::Detect)
        m_encoding = IsValidUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Windows1251;
    if (m_encoding == SourceEncoding::Utf8 && bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    while (bytes.ends_with('\x1A'))
        bytes.remove_suffix(1);
    return true;
}

void AnswerSource::WriteAnswerList(std::ostream &out) const
{
    std::string text = std::to_string(m_answers.size()) + "\r\n";
    for (const std::string &answer : m_answers)
        text += answer + "\r\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace tavelin::tools
