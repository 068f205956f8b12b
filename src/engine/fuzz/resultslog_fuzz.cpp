// Feeds arbitrary bytes to the results-log reader; every record it takes is written out the way
// the program writes records and must read back the same.
#include "fuzzfile.h"
#include "ioerror.h"
#include "resultrecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Same(const tavelin::ResultRecord &a, const tavelin::ResultRecord &b)
{
    return a.Date == b.Date && a.Time == b.Time && a.Name == b.Name && a.ClassBand == b.ClassBand &&
           a.ThirdField == b.ThirdField && a.QuestionCount == b.QuestionCount && a.Score == b.Score;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = tavelin::fuzz::WriteFuzzFile("log", data, size);
    std::vector<tavelin::ResultRecord> records;
    try {
        tavelin::ResultsLogParser parser(path);
        tavelin::ResultRecord record;
        std::size_t line = 0;
        std::size_t lastLine = 0;
        while (parser.Next(record, line, [](tavelin::ResultsLogNote) {})) {
            // Records come in file order, each from a line of its own.
            if (line <= lastLine && !records.empty())
                std::abort();
            lastLine = line;
            records.push_back(record);
        }
    } catch (const tavelin::Error &) {
        return 0;
    }
    // A record the reader took, written as the program writes it, reads back the same.
    std::string written;
    for (const tavelin::ResultRecord &record : records)
        written += tavelin::ResultRecordLines(record);
    const std::string again = tavelin::fuzz::WriteFuzzFile(
        "log2", reinterpret_cast<const std::uint8_t *>(written.data()), written.size());
    tavelin::ResultsLogParser parser(again);
    tavelin::ResultRecord record;
    std::size_t line = 0;
    for (const tavelin::ResultRecord &expected : records) {
        if (!parser.Next(record, line, [](tavelin::ResultsLogNote) { std::abort(); }) ||
            !Same(record, expected))
            std::abort();
    }
    if (parser.Next(record, line, [](tavelin::ResultsLogNote) {}))
        std::abort();
    return 0;
}
