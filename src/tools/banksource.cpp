#include "banksource.h"

#include "cp1251.h"
#include "questionfile.h"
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
constexpr std::size_t kFoundShown = 24; // characters of a wrong field quoted in a message
constexpr std::size_t kWriteChunk = 1 << 20;

// Characters a question text cannot hold: the program's lines carry no bytes below 32, and the
// other control characters would show as nothing or garbage in the test window.
bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

std::string CodePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string ByteName(unsigned char b)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", b);
    return name;
}

// A field's text for a message, in UTF-8 and shortened.
std::string Shown(std::string_view field, SourceEncoding encoding)
{
    std::string utf8;
    if (encoding == SourceEncoding::Utf8) {
        char32_t c = 0;
        std::size_t count = 0;
        std::size_t pos = 0;
        while (pos < field.size() && count < kFoundShown) {
            const std::size_t len = DecodeUtf8(field, pos, c);
            pos += len ? len : 1;
            ++count;
        }
        utf8 = std::string(field.substr(0, pos));
        if (pos < field.size())
            utf8 += "...";
    } else {
        utf8 = Cp1251ToUtf8(field.substr(0, kFoundShown));
        if (field.size() > kFoundShown)
            utf8 += "...";
    }
    return "\"" + utf8 + "\"";
}

std::string InvalidUtf8(unsigned char byte)
{
    return Format(Tr("not valid UTF-8 (byte %1)"), ByteName(byte));
}

// The first invalid UTF-8 byte of a field, or npos.
std::size_t InvalidUtf8At(std::string_view field)
{
    char32_t c = 0;
    for (std::size_t pos = 0; pos < field.size();) {
        const std::size_t len = DecodeUtf8(field, pos, c);
        if (len == 0)
            return pos;
        pos += len;
    }
    return std::string_view::npos;
}

// A field of decimal digits with blanks around them; nothing else.
bool ParseNumberField(std::string_view field, std::int64_t &value)
{
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    return true;
}

// A source saved as UTF-16 ("Unicode text" in some spreadsheet programs): a byte order mark, or
// zero bytes that nearly all stand in odd places or nearly all in even ones, as the high bytes
// of the Latin letters, digits and tabs do.
bool LooksLikeUtf16(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return true;
    const std::string_view sample = bytes.substr(0, 4096);
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\0')
            ++zeros[i % 2];
    }
    const std::size_t all = zeros[0] + zeros[1];
    return all >= 4 && all * 16 >= sample.size() && std::max(zeros[0], zeros[1]) * 10 >= all * 9;
}

// Where a source that is UTF-8 in part stops being UTF-8: the first line of questions that is
// not, when another line holds UTF-8 beyond ASCII. Reading such a file as Windows-1251 would
// garble every UTF-8 line; a file all in Windows-1251 hardly ever has a line that is valid UTF-8
// with letters beyond ASCII, since two Cyrillic letters in a row never are.
struct MixedEncoding {
    std::size_t utf8Line = 0;
    std::size_t badLine = 0;
    std::size_t badColumn = 0;
    unsigned char badByte = 0;
    std::size_t badLines = 0;
};

std::optional<MixedEncoding> FindMixedEncoding(std::string_view bytes)
{
    MixedEncoding found;
    std::size_t lineNumber = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        ++lineNumber;
        const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#'))
            continue;
        if (const std::size_t bad = InvalidUtf8At(line); bad != std::string_view::npos) {
            if (found.badLines++ == 0) {
                found.badLine = lineNumber;
                found.badColumn = SourceColumn(line, bad, SourceEncoding::Utf8);
                found.badByte = static_cast<unsigned char>(line[bad]);
            }
        } else if (found.utf8Line == 0 && HasEightBit(line)) {
            found.utf8Line = lineNumber;
        }
    }
    if (found.utf8Line == 0 || found.badLines == 0)
        return std::nullopt;
    return found;
}

} // namespace

std::string UnclosedQuote()
{
    return Tr("the quote that opens this field is not closed on its line (a text in quotes cannot "
              "go on to the next line)");
}

std::string NotInWindows1251(std::string_view character, char32_t c)
{
    return Format(Tr("\"%1\" (%2) cannot be written in Windows-1251"), character, CodePointName(c));
}

std::size_t SourceColumn(std::string_view line, std::size_t offset, SourceEncoding encoding)
{
    if (encoding != SourceEncoding::Utf8)
        return offset + 1;
    std::size_t column = 1;
    char32_t c = 0;
    for (std::size_t pos = 0; pos < offset; ++column) {
        const std::size_t len = DecodeUtf8(line, pos, c);
        pos += len ? len : 1;
    }
    return column;
}

bool DecodeUtf16(std::string_view bytes, std::string &utf8, SourceProblems &problems)
{
    const bool bigEndian = bytes.starts_with("\xFE\xFF");
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    utf8.clear();
    utf8.reserve(bytes.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t at = 2; at < bytes.size(); ++column) {
        const auto fail = [&](const char *message) {
            problems.Add(line, column, message);
            return false;
        };
        if (at + 1 >= bytes.size())
            return fail(Tr("not valid UTF-16 (the file ends in the middle of a character)"));
        char32_t c = unit(at);
        at += 2;
        if (c >= 0xDC00 && c <= 0xDFFF)
            return fail(Tr("not valid UTF-16 (the second half of a surrogate pair alone)"));
        if (c >= 0xD800 && c <= 0xDBFF) {
            const char32_t low = at + 1 < bytes.size() ? unit(at) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail(Tr("not valid UTF-16 (the first half of a surrogate pair alone)"));
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        AppendUtf8(utf8, c);
        if (c == '\n' || (c == '\r' && !(at + 1 < bytes.size() && unit(at) == '\n'))) {
            ++line;
            column = 0;
        }
    }
    return true;
}

namespace {

// Splits a line at its separators. A field that begins with a quote is quoted as spreadsheets
// quote it: it ends at the quote that closes it, a doubled quote inside stands for one, and
// separators inside belong to the text. A quote anywhere else is text. Returns false, with the
// mistake, when a quoted field is not closed on its line or text follows its closing quote.
bool SplitLineFields(std::string_view line, std::vector<BankSource::Field> &fields,
                     const std::function<void(std::size_t, std::string)> &fail, char separator,
                     std::size_t *unclosed)
{
    fields.clear();
    if (unclosed)
        *unclosed = std::string_view::npos;
    std::size_t pos = 0;
    for (;;) {
        BankSource::Field field;
        field.start = pos;
        if (pos < line.size() && line[pos] == '"') {
            field.quoted = true;
            std::size_t i = pos + 1;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.text += '"';
                        field.at.push_back(i);
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field.text += line[i];
                field.at.push_back(i);
                ++i;
            }
            if (!closed) {
                if (unclosed) {
                    *unclosed = pos;
                    return false;
                }
                fail(pos, UnclosedQuote());
                return false;
            }
            while (i < line.size() && line[i] == ' ')
                ++i;
            if (i < line.size() && line[i] != separator) {
                fail(i, Tr("text after the closing quote of a field (a quote inside a quoted "
                           "field is written twice)"));
                return false;
            }
            field.end = i;
        } else {
            field.end = std::min(line.find(separator, pos), line.size());
            field.text = std::string(line.substr(pos, field.end - pos));
        }
        pos = field.end;
        fields.push_back(std::move(field));
        if (pos >= line.size())
            return true;
        ++pos; // the separator
    }
}

// A line with nothing to read: blank, or a comment, in quotes or not.
bool IsCommentOrBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#') ||
           line.starts_with("\"#");
}

// A comment in quotes, or a row of empty cells, as spreadsheets save them.
bool IsSpreadsheetFiller(const std::vector<BankSource::Field> &fields)
{
    if (fields[0].quoted && fields[0].text.starts_with('#'))
        return true;
    return std::all_of(fields.begin(), fields.end(), [](const BankSource::Field &field) {
        return field.text.find_first_not_of(" \t") == std::string::npos;
    });
}

} // namespace

std::optional<std::string> WorkbookMessage(std::string_view bytes)
{
    if (bytes.starts_with(std::string_view("PK\x03\x04", 4))) {
        return std::string(Tr("this is a spreadsheet workbook (.xlsx/.ods), not text; save it "
                              "as text (tab-separated or CSV, UTF-8)"));
    }
    if (bytes.starts_with("\xD0\xCF\x11\xE0")) {
        return std::string(Tr("this is a spreadsheet workbook (.xls), not text; save it as text "
                              "(tab-separated or CSV, UTF-8)"));
    }
    return std::nullopt;
}

void SourceProblems::Add(std::size_t line, std::size_t column, std::string message)
{
    ++total;
    if (shown.size() < kShown)
        shown.push_back({line, column, std::move(message)});
}

bool BankSource::Parse(std::string_view bytes, SourceEncoding encoding, SourceProblems &problems)
{
    m_encoding = encoding;
    m_utf16 = false;
    m_separator = '\t';
    m_fromRows = false;
    if (auto workbook = WorkbookMessage(bytes)) {
        problems.Add(0, 0, std::move(*workbook));
        return false;
    }
    std::string decoded;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // "Unicode text" as spreadsheets save it: read as the UTF-8 it stands for.
        if (!DecodeUtf16(bytes, decoded, problems))
            return false;
        bytes = decoded;
        m_encoding = SourceEncoding::Utf8;
        m_utf16 = true;
    } else if (LooksLikeUtf16(bytes)) {
        problems.Add(0, 0,
                     Tr("the source looks like UTF-16 without a byte order mark; save it as "
                        "UTF-8, Windows-1251 or UTF-16 with one (\"Unicode text\")"));
        return false;
    }
    if (m_encoding == SourceEncoding::Detect && IsValidUtf8(bytes)) {
        m_encoding = SourceEncoding::Utf8;
    } else if (m_encoding == SourceEncoding::Detect) {
        if (const auto mixed = FindMixedEncoding(bytes)) {
            problems.Add(mixed->badLine, mixed->badColumn,
                         Format(Trn("not valid UTF-8 (byte %1), though line %2 is UTF-8: the "
                                    "source mixes two encodings (%n line is not UTF-8); save it "
                                    "all as UTF-8, or name the encoding with --encoding",
                                    "not valid UTF-8 (byte %1), though line %2 is UTF-8: the "
                                    "source mixes two encodings (%n lines are not UTF-8); save it "
                                    "all as UTF-8, or name the encoding with --encoding",
                                    mixed->badLines),
                                ByteName(mixed->badByte), mixed->utf8Line));
            return false;
        }
        m_encoding = SourceEncoding::Windows1251;
    }
    if (m_encoding == SourceEncoding::Utf8 && bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    // Old editors end a text file with a byte 26; anywhere else it is a control character.
    while (bytes.ends_with('\x1A'))
        bytes.remove_suffix(1);

    m_texts.clear();
    m_texts.reserve(bytes.size());
    m_questions.clear();
    m_sectionCounts = {};
    const std::size_t before = problems.total;
    m_separator = DetectSeparator(bytes);

    // Lines end at LF, CR LF or a lone CR, whichever the editor wrote.
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        ++lineNumber;
        std::size_t end = bytes.find_first_of("\r\n", pos);
        const std::string_view line =
            bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        std::size_t unclosed = std::string_view::npos;
        ParseLine(line, lineNumber, problems, unclosed);
        if (unclosed != std::string_view::npos) {
            const std::size_t column = SourceColumn(line, unclosed, m_encoding);
            if (const auto cell = FollowQuotedCell(bytes, pos + unclosed, m_separator)) {
                // Reading goes on after the cell, so that its other lines bring no mistakes of
                // their own. A comment may hold a line break: it is read by nobody.
                if (!line.starts_with("\"#")) {
                    problems.Add(lineNumber, column,
                                 Format(Tr("a cell holds a line break; questions are one line (the "
                                           "cell goes on to line %1; take the line break out of "
                                           "it in the spreadsheet)"),
                                        lineNumber + cell->lineBreaks));
                }
                lineNumber += cell->lineBreaks;
                end = cell->lineEnd;
            } else {
                problems.Add(lineNumber, column, UnclosedQuote());
            }
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return problems.total == before;
}

void BankSource::ParseLine(std::string_view line, std::size_t lineNumber, SourceProblems &problems,
                           std::size_t &unclosed)
{
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#'))
        return;
    const auto column = [&](std::size_t offset) {
        return SourceColumn(line, offset, m_encoding);
    };
    std::vector<Field> &fields = m_fields;
    if (!SplitLineFields(
            line, fields,
            [&](std::size_t at, std::string message) {
                problems.Add(lineNumber, column(at), std::move(message));
            },
            m_separator, &unclosed))
        return;
    if (IsSpreadsheetFiller(fields))
        return;
    ParseFields(line, lineNumber, problems);
}

bool BankSource::ParseRows(const std::vector<std::vector<std::string>> &rows,
                           SourceProblems &problems)
{
    m_encoding = SourceEncoding::Utf8;
    m_utf16 = false;
    m_separator = '\t';
    m_fromRows = true;
    m_texts.clear();
    m_questions.clear();
    m_sectionCounts = {};
    const std::size_t before = problems.total;
    std::string line;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::vector<std::string> &cells = rows[row];
        const std::size_t lineNumber = row + 1;
        // The row as its tab-separated export reads once the quotes are off, so that the fields
        // go through the same reading as a text source's; a message names the cell's column.
        line.clear();
        m_fields.clear();
        for (const std::string &cell : cells) {
            if (!m_fields.empty())
                line += '\t';
            Field field;
            field.text = cell;
            field.start = line.size();
            line += cell;
            field.end = line.size();
            m_fields.push_back(std::move(field));
        }
        if (m_fields.empty() || m_fields[0].text.starts_with('#') || IsSpreadsheetFiller(m_fields))
            continue;
        // A missing cell is an empty one, as in a row of the export that ends in tabs.
        while (m_fields.size() < 3) {
            line += '\t';
            Field field;
            field.start = field.end = line.size();
            m_fields.push_back(std::move(field));
        }
        const auto broken =
            std::find_if(m_fields.begin(), m_fields.begin() + 3, [](const Field &f) {
                return f.text.find_first_of("\r\n") != std::string::npos;
            });
        if (broken != m_fields.begin() + 3) {
            problems.Add(lineNumber, static_cast<std::size_t>(broken - m_fields.begin()) + 1,
                         Tr("a cell holds a line break; questions are one line (take the line "
                            "break out of it in the spreadsheet)"));
            continue;
        }
        ParseFields(line, lineNumber, problems);
    }
    m_fromRows = false;
    return problems.total == before;
}

std::size_t BankSource::Column(std::string_view line, std::size_t offset) const
{
    if (!m_fromRows)
        return SourceColumn(line, offset, m_encoding);
    // The first cell the offset falls in; an empty cell is where it starts.
    for (std::size_t cell = 0; cell < m_fields.size(); ++cell) {
        const Field &field = m_fields[cell];
        if (offset < field.end || offset == field.start)
            return cell + 1;
    }
    return m_fields.size();
}

void BankSource::ParseFields(std::string_view line, std::size_t lineNumber,
                             SourceProblems &problems)
{
    const auto column = [&](std::size_t offset) {
        return Column(line, offset);
    };
    std::vector<Field> &fields = m_fields;
    if (fields.size() < 2) {
        problems.Add(lineNumber, column(line.size()),
                     m_separator == '\t'
                         ? std::string(Tr("missing tab after the section number (a line holds the "
                                          "section, the answer number and the question text, "
                                          "separated by tabs)"))
                         : Format(Tr("missing \"%1\" after the section number (a line holds the "
                                     "section, the answer number and the question text, "
                                     "separated by \"%1\")"),
                                  std::string(1, m_separator)));
        return;
    }
    std::int64_t section = 0;
    bool good = ParseNumber(fields[0], line, lineNumber, Tr("the section is missing"),
                            Tr("the section must be a number from 1 to 6, not %1"), kSections,
                            section, problems);
    if (fields.size() < 3) {
        problems.Add(lineNumber, column(line.size()),
                     m_separator == '\t' ? std::string(Tr("missing tab after the answer number"))
                                         : Format(Tr("missing \"%1\" after the answer number"),
                                                  std::string(1, m_separator)));
        return;
    }
    std::int64_t answer = 0;
    good = ParseNumber(fields[1], line, lineNumber, Tr("the answer number is missing"),
                       Tr("the answer number must be a whole number of 1 or more, not %1"),
                       std::numeric_limits<std::int32_t>::max(), answer, problems) &&
           good;

    // Empty columns after the text are what a spreadsheet saves for a wider sheet; a column with
    // text there (notes, say) is counted, since the teacher sees columns, not separators.
    std::size_t columns = fields.size();
    while (columns > 3 && fields[columns - 1].text.find_first_not_of(' ') == std::string::npos)
        --columns;
    if (columns > 3) {
        std::size_t extra = 3;
        while (fields[extra].text.find_first_not_of(' ') == std::string::npos)
            ++extra;
        // A text source's column is the tab before the first extra field, a sheet's its cell.
        problems.Add(lineNumber, m_fromRows ? extra + 1 : column(fields[extra].start - 1),
                     Format(Trn("line %1 has %n column; a question has 3 (section, answer "
                                "number, text)",
                                "line %1 has %n columns; a question has 3 (section, answer "
                                "number, text)",
                                columns),
                            lineNumber));
        return;
    }

    const std::size_t offset = m_texts.size();
    if (!ParseText(fields[2], line, lineNumber, problems) || !good)
        return;
    m_questions.push_back({offset, m_texts.size() - offset, static_cast<std::int32_t>(answer),
                           static_cast<int>(section), lineNumber});
    ++m_sectionCounts[static_cast<std::size_t>(section - 1)];
}

bool BankSource::ParseNumber(const Field &field, std::string_view line, std::size_t lineNumber,
                             const char *missing, const char *wrong, std::int64_t high,
                             std::int64_t &value, SourceProblems &problems)
{
    const auto column = [&](std::size_t offset) {
        return Column(line, offset);
    };
    const std::string_view text = field.text;
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t at = field.Offset(first == std::string_view::npos ? 0 : first);
    if (m_encoding == SourceEncoding::Utf8) {
        if (const std::size_t bad = InvalidUtf8At(text); bad != std::string_view::npos) {
            problems.Add(lineNumber, column(field.Offset(bad)),
                         InvalidUtf8(static_cast<unsigned char>(text[bad])));
            return false;
        }
    }
    if (first == std::string_view::npos) {
        problems.Add(lineNumber, column(at), missing);
        return false;
    }
    if (!ParseNumberField(text, value) || value < 1 || value > high) {
        problems.Add(lineNumber, column(at), Format(wrong, Shown(text.substr(first), m_encoding)));
        return false;
    }
    return true;
}

bool BankSource::ParseText(const Field &field, std::string_view line, std::size_t lineNumber,
                           SourceProblems &problems)
{
    const std::string_view text = field.text;
    const auto fail = [&](std::size_t at, const std::string &message) {
        problems.Add(lineNumber, Column(line, field.Offset(at)), message);
        return false;
    };
    const auto controlMessage = [](char32_t c) {
        if (c == '\t') {
            return std::string(Tr("a tab in the question text (a line holds exactly two tabs: "
                                  "after the section and after the answer number)"));
        }
        return Format(Tr("control character %1 in the question text"), CodePointName(c));
    };

    if (m_encoding == SourceEncoding::Windows1251) {
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            const char32_t c = Cp1251ToUnicode(static_cast<unsigned char>(text[pos]));
            if (IsControl(c))
                return fail(pos, controlMessage(c));
        }
        m_texts.append(text);
        return true;
    }

    const std::size_t before = m_texts.size();
    char32_t c = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = DecodeUtf8(text, pos, c);
        std::string message;
        if (len == 0) {
            message = InvalidUtf8(static_cast<unsigned char>(text[pos]));
        } else if (IsControl(c)) {
            message = controlMessage(c);
        } else if (const auto byte = UnicodeToCp1251(c)) {
            m_texts += static_cast<char>(*byte);
            pos += len;
            continue;
        } else {
            message = NotInWindows1251(text.substr(pos, len), c);
        }
        m_texts.resize(before);
        return fail(pos, message);
    }
    return true;
}

bool BankSource::SplitFields(std::string_view line, std::vector<Field> &fields,
                             const std::function<void(std::size_t, std::string)> &fail,
                             char separator, std::size_t *unclosed)
{
    return SplitLineFields(line, fields, fail, separator, unclosed);
}

std::optional<BankSource::CellOverLines>
BankSource::FollowQuotedCell(std::string_view bytes, std::size_t open, char separator)
{
    // A cell with a line break or two is a slip; a stray quote would otherwise swallow the rest
    // of the file, and many of them would read it again and again.
    constexpr std::size_t kMostLineBreaks = 20;
    constexpr std::size_t kMostBytes = 1 << 16;
    CellOverLines cell;
    const std::size_t stop = std::min(bytes.size(), open + kMostBytes);
    for (std::size_t i = open + 1; i < stop; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            if (++cell.lineBreaks > kMostLineBreaks)
                return std::nullopt;
            continue;
        }
        if (bytes[i] != '"')
            continue;
        if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
            ++i;
            continue;
        }
        std::size_t after = i + 1;
        while (after < bytes.size() && bytes[after] == ' ')
            ++after;
        if (cell.lineBreaks == 0 || (after < bytes.size() && bytes[after] != separator &&
                                     bytes[after] != '\r' && bytes[after] != '\n'))
            return std::nullopt;
        cell.lineEnd = bytes.find_first_of("\r\n", i);
        return cell;
    }
    return std::nullopt;
}

char BankSource::DetectSeparator(std::string_view bytes)
{
    // The first lines with a question, comments and blank lines passed over. A tab in any of them
    // settles it, since a CSV export quotes nothing for a tab; otherwise the character after the
    // first field that looks like a section number (or is empty, in a row of empty cells) does.
    constexpr std::size_t kLinesLooked = 20;
    std::size_t looked = 0;
    std::optional<char> afterSection;
    for (std::size_t pos = 0; pos < bytes.size() && looked < kLinesLooked;) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (IsCommentOrBlank(line))
            continue;
        ++looked;
        if (line.find('\t') != std::string_view::npos)
            return '\t';
        if (afterSection)
            continue;
        std::string_view field = line;
        if (field.starts_with('"'))
            field.remove_prefix(1);
        // A line that starts with no number (the rest of a heading cell, say) tells nothing.
        const std::size_t after = field.find_first_not_of("0123456789 \"");
        if (after != std::string_view::npos && (field[after] == ';' || field[after] == ','))
            afterSection = field[after];
        else if (after != 0)
            afterSection = '\t';
    }
    return afterSection.value_or('\t');
}

std::vector<std::uint32_t> BankSource::FileOrder() const
{
    // A stable counting sort by section: each question's place in the file.
    std::array<std::size_t, kSections> next{};
    for (int s = 1; s < kSections; ++s) {
        next[static_cast<std::size_t>(s)] = next[static_cast<std::size_t>(s - 1)] +
                                            m_sectionCounts[static_cast<std::size_t>(s - 1)];
    }
    std::vector<std::uint32_t> order(m_questions.size());
    for (std::size_t i = 0; i < m_questions.size(); ++i)
        order[next[static_cast<std::size_t>(m_questions[i].section - 1)]++] =
            static_cast<std::uint32_t>(i);
    return order;
}

std::vector<BankSource::Placed> BankSource::QuestionsInFileOrder() const
{
    std::vector<Placed> placed;
    placed.reserve(m_questions.size());
    for (std::uint32_t i : FileOrder()) {
        const Question &question = m_questions[i];
        placed.push_back({question.line,
                          std::string_view(m_texts).substr(question.offset, question.length),
                          question.answer});
    }
    return placed;
}

void BankSource::WriteQuestionFile(std::ostream &out) const
{
    std::string chunk = QuestionFile::CountsLine(m_sectionCounts) + "\r\n";
    const std::vector<std::uint32_t> order = FileOrder();

    for (std::size_t q = 0; q < order.size(); ++q) {
        const Question &question = m_questions[order[q]];
        const auto ordinal = static_cast<std::int64_t>(q);
        chunk += QuestionFile::Scramble(
            std::string_view(m_texts).substr(question.offset, question.length),
            QuestionFile::TextShift(ordinal));
        chunk += "\r\n";
        chunk += QuestionFile::Scramble(std::to_string(question.answer),
                                        QuestionFile::AnswerShift(ordinal));
        chunk += "\r\n";
        if (chunk.size() >= kWriteChunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

} // namespace tavelin::tools
