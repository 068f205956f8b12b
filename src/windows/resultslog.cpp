/*
 * Builds a test's record as Windows-1251 text and appends it to the log. Date and time go from
 * strftime through LocaleTextToCp1251, the labels through ProgramText, while the entry's texts are
 * joined unconverted and so must already be Windows-1251. AppendResultRecord hands TextAppender
 * the finished record in one piece.
 */
#include "resultslog.h"

#include "cp1251.h"
#include "textappender.h"

#include <array>
#include <cstring>

namespace tavelin {
namespace {

constexpr const char *kLineEnd = "\r\n";

// strftime speaks the locale's character set, UTF-8 here; the log is Windows-1251. Text that is
// not UTF-8 comes from an 8-bit locale and is kept as it is.
std::string LocaleTextToCp1251(const std::string &text)
{
    if (!IsValidUtf8(text))
        return text;
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        // A character the code page cannot hold becomes "?"; the rest stays readable.
        const auto byte = UnicodeToCp1251(codePoint);
        out += byte ? static_cast<char>(*byte) : '?';
        // DecodeUtf8's length moves past the whole sequence: two bytes for a Cyrillic letter,
        // which becomes one byte of output.
        pos += length;
    }
    return out;
}

std::string FormatLocal(std::time_t when, const char *format)
{
    std::tm local{};
    // A time that cannot be broken down gives empty text, leaving the label alone on its line.
    if (!::localtime_r(&when, &local))
        return {};
    std::array<char, 256> buffer{};
    // strftime returns 0 when the text does not fit in the buffer, and the result is then empty.
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
    return LocaleTextToCp1251(std::string(buffer.data(), length));
}

} // namespace

std::string FormatLocalDate(std::time_t when)
{
    return FormatLocal(when, "%x");
}

std::string FormatLocalTime(std::time_t when)
{
    return FormatLocal(when, "%X");
}

std::string ResultRecord(const ResultEntry &entry, Clock &clock)
{
    // Static, so the labels are converted once, at the first record.
    static const std::string kDate = ProgramText("Дата  : ");
    static const std::string kTime = ProgramText("Время : ");
    static const std::string kName = ProgramText("Ф.И.О.: ");
    static const std::string kClass = ProgramText("Класс : ");
    static const std::string kThird = ProgramText("ЮГП   : ");
    static const std::string kCount = ProgramText("Количество вопросов: ");
    static const std::string kScore = ProgramText("Результат          : ");

    std::string record;
    // Separate statements fix the order of the two clock reads; around midnight they can fall on
    // different days.
    record += kDate + FormatLocalDate(clock.Now()) + kLineEnd;
    record += kTime + FormatLocalTime(clock.Now()) + kLineEnd;
    record += kName + entry.Name + kLineEnd;
    record += kClass + entry.ClassBand + kLineEnd;
    record += kThird + entry.ThirdField + kLineEnd;
    record += kCount + std::to_string(entry.QuestionCount) + kLineEnd;
    record += kScore + std::to_string(entry.Score) + kLineEnd;
    record += std::string(46, '-') + kLineEnd;
    return record;
}

void AppendResultRecord(const std::string &fileSystemPath, const ResultEntry &entry, Clock &clock)
{
    TextAppender log(fileSystemPath);
    log.Append(ResultRecord(entry, clock));
}

} // namespace tavelin
