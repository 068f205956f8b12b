// How the live view of a class reads a large results log: the time and memory of reading it from
// its start through LogFollower, and the cost of a poll of the log once nothing changes.
// Measured with /usr/bin/time -v (docs/performance.md):
//   logfollower_bench generate N LOG   writes a results log of N records as the program writes
//                                      them (about 190 bytes each, names all different)
//   logfollower_bench follow LOG [--drop]   reads LOG through the follower, polling until
//                                      nothing is left, and keeps every record as a window keeps
//                                      its rows (--drop: counts them only, for what the follower
//                                      itself costs)
//   logfollower_bench idle LOG N       reads LOG, then polls the unchanged log N times
#include "cp1251.h"
#include "logfollower.h"
#include "resultrecord.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using tavelin::ResultRecord;
using tavelin::tools::FollowedRecord;
using tavelin::tools::LogFollower;
using tavelin::tools::LogPoll;

int Generate(long long count, const char *path)
{
    static const char *const surnames[] = {"Иванов",  "Петрова", "Сидоров", "Кузнецова",
                                           "Смирнов", "Попова",  "Волков",  "Лебедева"};
    static const char *const bands[] = {"6-7", "8-9", "10-11"};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string batch;
    for (long long i = 0; i < count; ++i) {
        ResultRecord record;
        char date[16];
        std::snprintf(date, sizeof date, "%02lld.%02lld.2024", i % 28 + 1, i / 28 % 12 + 1);
        record.Date = date;
        char time[16];
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", 8 + i % 8, i % 60, i * 7 % 60);
        record.Time = time;
        record.Name =
            *tavelin::Utf8ToCp1251(std::string(surnames[i % 8]) + " Ученик " + std::to_string(i));
        record.ClassBand = bands[i % 3];
        record.ThirdField = *tavelin::Utf8ToCp1251(std::to_string(5 + i % 7) + "А");
        record.QuestionCount = static_cast<std::int32_t>(10 + i % 21);
        record.Score = static_cast<std::int32_t>(i % (record.QuestionCount + 1));
        batch += tavelin::ResultRecordLines(record);
        if (batch.size() > (1 << 20)) {
            out << batch;
            batch.clear();
        }
    }
    out << batch;
    out.close();
    return out ? 0 : 1;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the log to its end; returns the rows kept (in a deque, as a window's model would keep
// them: no copy of every row while the list grows).
std::deque<FollowedRecord> ReadAll(LogFollower &follower, std::size_t &polls, std::size_t &notes,
                                   std::size_t &records, bool keep)
{
    std::deque<FollowedRecord> rows;
    for (;;) {
        LogPoll poll = follower.Poll();
        ++polls;
        notes += poll.notes.size();
        if (poll.problem) {
            std::fprintf(stderr, "%s\n", poll.problem->c_str());
            std::exit(1);
        }
        records += poll.records.size();
        if (keep) {
            for (FollowedRecord &record : poll.records)
                rows.push_back(std::move(record));
        }
        if (!poll.more)
            return rows;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 4)
        return Generate(std::atoll(argv[2]), argv[3]);
    const bool drop = command == "follow" && argc == 4 && std::string(argv[3]) == "--drop";
    if ((command == "follow" && (argc == 3 || drop)) || (command == "idle" && argc == 4)) {
        LogFollower follower(argv[2]);
        std::size_t polls = 0;
        std::size_t notes = 0;
        std::size_t records = 0;
        const auto began = std::chrono::steady_clock::now();
        const double cpuBegan = CpuSeconds();
        const std::deque<FollowedRecord> rows = ReadAll(follower, polls, notes, records, !drop);
        std::printf("read %zu records (%zu kept), %zu notes, in %zu polls: %.2f s (CPU %.2f s)\n",
                    records, rows.size(), notes, polls,
                    Seconds(std::chrono::steady_clock::now() - began), CpuSeconds() - cpuBegan);
        if (command == "idle") {
            const long long count = std::atoll(argv[3]);
            const auto idleBegan = std::chrono::steady_clock::now();
            const double idleCpu = CpuSeconds();
            for (long long i = 0; i < count; ++i) {
                if (!follower.Poll().records.empty())
                    return 1;
            }
            const double elapsed = Seconds(std::chrono::steady_clock::now() - idleBegan);
            std::printf("%lld polls of the unchanged log: %.1f us each (CPU %.1f us each)\n", count,
                        elapsed / static_cast<double>(count) * 1e6,
                        (CpuSeconds() - idleCpu) / static_cast<double>(count) * 1e6);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: logfollower_bench generate N LOG | follow LOG [--drop] | idle LOG N\n");
    return 2;
}
