// Feeds arbitrary bytes, as one line, to the reader of the per-answer log; a line it takes is
// written out the way the program writes lines and must read back the same.
#include "answerslog.h"
#include "cp1251.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The sizes of Asked are compared before the loop, so one index is valid for both lists.
bool Same(const tavelin::AnswersLogEntry &a, const tavelin::AnswersLogEntry &b)
{
    if (a.Record.Date != b.Record.Date || a.Record.Time != b.Record.Time ||
        a.Record.Name != b.Record.Name || a.Record.ClassBand != b.Record.ClassBand ||
        a.Record.ThirdField != b.Record.ThirdField ||
        a.Record.QuestionCount != b.Record.QuestionCount || a.Record.Score != b.Record.Score ||
        a.Fingerprint != b.Fingerprint || a.Asked.size() != b.Asked.size())
        return false;
    for (std::size_t i = 0; i < a.Asked.size(); ++i) {
        const tavelin::AskedQuestion &x = a.Asked[i];
        const tavelin::AskedQuestion &y = b.Asked[i];
        if (x.Section != y.Section || x.Place != y.Place || x.Tier != y.Tier ||
            x.Answer != y.Answer || x.Right != y.Right || x.Seconds != y.Seconds)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    tavelin::AnswersLogEntry entry;
    std::string why;
    if (!tavelin::ParseAnswersLogLine(line, entry, why)) {
        // A refusal must give its reason; one with a reason ends the input normally.
        if (why.empty())
            std::abort();
        return 0;
    }
    // The reader itself must reject out-of-range questions: a Tier of 4 in an accepted line
    // aborts, while Seconds of 0 passes.
    for (const tavelin::AskedQuestion &asked : entry.Asked) {
        if (asked.Section < 1 || asked.Section > 6 || asked.Tier < 1 || asked.Tier > 3 ||
            asked.Place < 1 || asked.Answer < 1 || asked.Seconds < 0)
            std::abort();
    }
    // The program writes Windows-1251 fields and a fingerprint without separators; other lines
    // are not its own.
    tavelin::ResultRecord record = entry.Record;
    // The conversion overwrites only the copy in record; entry keeps its UTF-8 text for the
    // comparison at the end.
    for (std::string *text :
         {&record.Date, &record.Time, &record.Name, &record.ClassBand, &record.ThirdField}) {
        // Text that does not survive the trip to Windows-1251 and back could not compare equal
        // later, so the input is skipped, not failed.
        auto cp1251 = tavelin::Utf8ToCp1251(*text);
        if (!cp1251 || tavelin::Cp1251ToUtf8(*cp1251) != *text)
            return 0;
        *text = std::move(*cp1251);
    }
    // An empty fingerprint passes, as it holds nothing outside the set; "ab-1" is skipped for its
    // hyphen.
    if (entry.Fingerprint.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") !=
        std::string::npos)
        return 0;
    const std::string written = tavelin::AnswersLogLine(record, entry.Fingerprint, entry.Asked);
    tavelin::AnswersLogEntry again;
    // The ending is tested first, so that size() - 2 cannot wrap around; Same runs only once the
    // second parse has succeeded.
    if (!written.ends_with("\r\n") ||
        !tavelin::ParseAnswersLogLine(std::string_view(written).substr(0, written.size() - 2),
                                      again, why) ||
        !Same(entry, again))
        std::abort();
    return 0;
}
