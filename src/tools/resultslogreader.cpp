#include "resultslogreader.h"

#include "cp1251.h"
#include "ioerror.h"
#include "toolerror.h"

#include <fstream>
#include <string_view>
#include <vector>

namespace tavelin::tools {
namespace {

// The labels of the record's lines 1 to 7, as the program writes them.
constexpr std::array<std::string_view, 7> kLabelsUtf8 = {
    "Дата  : ",
    "Время : ",
    "Ф.И.О.: ",
    "Класс : ",
    "ЮГП   : ",
    "Количество вопросов: ",
    "Результат          : ",
};
constexpr std::size_t kDashes = 46;

const std::array<std::string, 7> &Labels()
{
    static const std::array<std::string, 7> labels = [] {
        std::array<std::string, 7> cp1251;
        for (std::size_t i = 0; i < cp1251.size(); ++i)
            cp1251[i] = *Utf8ToCp1251(kLabelsUtf8[i]);
        return cp1251;
    }();
    return labels;
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool StartsWithDashes(std::string_view line)
{
    return line.size() >= kDashes && line.find_first_not_of('-') >= kDashes;
}

std::string Damaged(std::size_t recordLine, const std::string &why)
{
    return "line " + std::to_string(recordLine) + ": damaged record skipped (" + why + ")";
}

// A count as the program writes it: decimal, optional minus sign, no blanks.
bool ParseCount(std::string_view text, std::int32_t &value)
{
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string_view::npos)
        return false;
    return ParseInteger(text, value);
}

// Where the readable text of a file ends at a byte 26 with more text after it: the line of that
// byte, counted from 1. Padding after the mark (more bytes 26, blanks, line ends) is no text.
std::optional<std::size_t> TextAfterEndMark(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    std::size_t line = 1;
    bool afterCr = false;
    bool afterMark = false;
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           file.gcount() > 0) {
        const auto got = static_cast<std::size_t>(file.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (afterMark) {
                if (std::string_view("\x1A\r\n\t ", 5).find(c) == std::string_view::npos &&
                    c != '\0')
                    return line;
                continue;
            }
            if (c == 26) {
                afterMark = true;
                continue;
            }
            if (c == '\n' ? !afterCr : c == '\r')
                ++line;
            afterCr = c == '\r';
        }
    }
    return std::nullopt;
}

} // namespace

ResultsLogReader::ResultsLogReader(const std::string &path)
try : m_path(path), m_file(path) {
} catch (const InOutError &error) {
    throw ToolError("cannot read " + path + ": " + error.what());
}

bool ResultsLogReader::ReadLine(std::string &line, std::size_t &number)
{
    if (m_unread) {
        line = std::move(m_unread->first);
        number = m_unread->second;
        m_unread.reset();
        return true;
    }
    if (m_chunkPos == std::string::npos) {
        if (m_file.AtEnd())
            return false;
        try {
            m_file.ReadLine(m_chunk);
        } catch (const InOutError &error) {
            throw ToolError("cannot read " + m_path + ": " + error.what());
        }
        m_chunkPos = 0;
    }
    // The program ends its lines with CR LF; a log that passed through another system's editor
    // may end them with LF alone.
    const std::size_t lf = m_chunk.find('\n', m_chunkPos);
    line.assign(m_chunk, m_chunkPos, lf == std::string::npos ? std::string::npos : lf - m_chunkPos);
    m_chunkPos = lf == std::string::npos ? std::string::npos : lf + 1;
    number = ++m_lineNumber;
    return true;
}

void ResultsLogReader::Unread(std::string line, std::size_t number)
{
    m_unread.emplace(std::move(line), number);
}

bool ResultsLogReader::Next(ResultRecord &record, NoteList &notes)
{
    const std::string &first = Labels()[0];
    std::string line;
    std::size_t number = 0;
    std::size_t strayFirst = 0;
    std::size_t strayLast = 0;
    const auto noteStray = [&] {
        if (strayFirst == 0)
            return;
        notes.Add(strayFirst == strayLast
                      ? "line " + std::to_string(strayFirst) + ": not part of a record, skipped"
                      : "lines " + std::to_string(strayFirst) + " to " + std::to_string(strayLast) +
                            ": not part of a record, skipped");
        strayFirst = 0;
    };

    while (ReadLine(line, number)) {
        if (IsBlank(line))
            continue;
        const std::size_t at = line.find(first);
        if (at == std::string::npos) {
            if (strayFirst == 0)
                strayFirst = number;
            strayLast = number;
            continue;
        }
        noteStray();
        // The program appends without a line end of its own, so a record may start on a line
        // whose end was missing.
        if (at > 0) {
            notes.Add("line " + std::to_string(number) +
                      ": text before the record's first line ignored: \"" +
                      Cp1251ToUtf8(line.substr(0, at)) + "\"");
        }
        record.line = number;
        record.date.assign(line, at + first.size());
        if (ReadRest(record, notes))
            return true;
    }
    noteStray();
    if (!m_endChecked) {
        m_endChecked = true;
        if (const auto markLine = TextAfterEndMark(m_path)) {
            notes.Add("line " + std::to_string(*markLine) +
                      ": the text ends at an end-of-file mark (byte 26); what follows it was "
                      "not read");
        }
    }
    return false;
}

bool ResultsLogReader::ReadRest(ResultRecord &record, NoteList &notes)
{
    std::string *fields[] = {&record.time, &record.name, &record.classBand, &record.thirdField};
    std::string line;
    std::size_t number = 0;
    std::string countText;

    for (std::size_t i = 1; i <= 7; ++i) {
        if (!ReadLine(line, number)) {
            notes.Add(
                Damaged(record.line,
                        "the log ends after line " + std::to_string(m_lineNumber) +
                            (i < 7 ? ", before the line \"" + std::string(kLabelsUtf8[i]) + "\""
                                   : ", before the line of dashes")));
            return false;
        }
        if (i == 7) {
            const std::string_view rest =
                StartsWithDashes(line) ? std::string_view(line).substr(kDashes) : line;
            // A next record joined to the dashes, its log having lost a line end, stays readable.
            const bool joined = !IsBlank(rest) && rest.find(Labels()[0]) != std::string::npos;
            if (!StartsWithDashes(line) || (!IsBlank(rest) && !joined)) {
                notes.Add(Damaged(record.line, "line " + std::to_string(number) +
                                                   " should be a line of 46 dashes"));
                SkipDamaged(std::move(line), number);
                return false;
            }
            if (joined)
                Unread(std::string(rest), number);
            return true;
        }
        const std::string &label = Labels()[i];
        if (!line.starts_with(label)) {
            notes.Add(Damaged(record.line, "line " + std::to_string(number) +
                                               " should begin with \"" +
                                               std::string(kLabelsUtf8[i]) + "\""));
            SkipDamaged(std::move(line), number);
            return false;
        }
        const std::string_view value = std::string_view(line).substr(label.size());
        if (i <= 4) {
            fields[i - 1]->assign(value);
            continue;
        }
        std::int32_t &count = i == 5 ? record.questionCount : record.score;
        if (!ParseCount(value, count)) {
            notes.Add(Damaged(record.line, "line " + std::to_string(number) + ": \"" +
                                               Cp1251ToUtf8(value) + "\" is not a number"));
            SkipDamaged({}, number);
            return false;
        }
    }
    return true;
}

// Skips the rest of a damaged record: up to its line of dashes, or to the next record's first
// line, which is left to be read.
void ResultsLogReader::SkipDamaged(std::string line, std::size_t number)
{
    const std::string &first = Labels()[0];
    for (bool have = !line.empty(); have || ReadLine(line, number); have = false) {
        if (line.find(first) != std::string::npos) {
            Unread(std::move(line), number);
            return;
        }
        if (StartsWithDashes(line))
            return;
    }
}

} // namespace tavelin::tools
