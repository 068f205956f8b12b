// log_appender: a pupils' computer for the teacher's window's tests and measurements. Appends
// records to a results log as the program does at the end of a test (WriteResultRecord, with the
// pending file beside it for what the log cannot take), and says when each one is in the log.
//
//   log_appender LOG PENDING COUNT INTERVAL_MS [NAME]
//
// Appends COUNT records named "NAME N" (N from 1; NAME defaults to "Appended"), the first at
// once, the next ones INTERVAL_MS apart plus a varying part of up to half a second, so that the
// appends fall at every point of the window's polling. After each write returns it prints
//
//   NAME N<TAB>BEGAN<TAB>ENDED
//
// the monotonic clock, the clock every process of the machine shares, in nanoseconds as the
// write began and as it returned (the log synced), and flushes the line. Exits 1 when a record
// does not reach the log.
#include "cp1251.h"
#include "ioerror.h"
#include "resultrecord.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

long long Nanoseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: log_appender LOG PENDING COUNT INTERVAL_MS [NAME]\n");
        return 2;
    }
    // The date and time in the regional formats, as the program writes them.
    std::setlocale(LC_TIME, "");
    const std::string log = argv[1];
    const std::string pending = argv[2];
    const int count = std::atoi(argv[3]);
    const int interval = std::atoi(argv[4]);
    const std::string name = argc == 6 ? argv[5] : "Appended";
    tavelin::SystemClock clock;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) {
            // 0 to 490 ms on top, in an order that is not a multiple of any polling interval.
            const int extra = (i * 137) % 500 / 10 * 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(interval + extra));
        }
        tavelin::ResultRecord record;
        const std::string utf8 = name + ' ' + std::to_string(i);
        record.Name = tavelin::Utf8ToCp1251(utf8).value_or(utf8);
        record.ClassBand = "8-9";
        record.ThirdField = "7A";
        record.QuestionCount = 10;
        record.Score = i % 20;
        const long long began = Nanoseconds();
        try {
            tavelin::WriteResultRecord(log, pending, record, clock);
        } catch (const tavelin::Error &e) {
            std::fprintf(stderr, "%s: %s\n", utf8.c_str(), e.what());
            return 1;
        }
        std::printf("%s\t%lld\t%lld\n", utf8.c_str(), began, Nanoseconds());
        std::fflush(stdout);
    }
    return 0;
}
