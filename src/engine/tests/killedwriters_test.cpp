#include "resultrecord.h"
#include "scriptedclock.h"
#include "tempdir.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testsupport::ScriptedClock;
using testsupport::TempDir;
using testsupport::ZoneScope;

// Writers on two "computers" (each its own pending file) append records to one log, while the
// log comes and goes and writers are killed at random. A writer notes each record whose
// WriteResultRecord returned (written, or kept in its pending file): those must all be in the
// log at the end, whole.
constexpr int kWriters = 8;
constexpr int kComputers = 2;

std::string Name(int writer, int generation, int sequence)
{
    return "w" + std::to_string(writer) + "g" + std::to_string(generation) + "n" +
           std::to_string(sequence);
}

[[noreturn]] void WriterLoop(const std::string &log, const std::string &pending,
                             const std::string &confirmations, int writer, int generation)
{
    ScriptedClock clock{1700000000};
    const int confirmed = ::open(confirmations.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    for (int sequence = 0;; ++sequence) {
        ResultRecord entry;
        entry.Name = Name(writer, generation, sequence);
        entry.ClassBand = "8-9";
        entry.ThirdField = "5";
        entry.QuestionCount = 10;
        entry.Score = sequence % 11;
        // "" written to the log, "k" kept in the pending file, "!" neither.
        std::string how;
        try {
            WriteResultRecord(log, pending, entry, clock);
        } catch (const ResultRecordError &error) {
            how = error.kept() ? "k" : "!";
        } catch (const std::exception &) {
            how = "!";
        }
        const std::string line = how + entry.Name + "\n";
        if (::write(confirmed, line.data(), line.size()) < 0)
            ::_exit(3);
    }
}

pid_t StartWriter(const TempDir &dir, int writer, int generation)
{
    const std::string log = dir.File("results.txt");
    const std::string pending =
        dir.File("pc" + std::to_string(writer % kComputers) + "/tavelin/pending-results.log");
    const std::string confirmations = dir.File("confirmed-" + std::to_string(writer));
    const pid_t child = ::fork();
    if (child == 0)
        WriterLoop(log, pending, confirmations, writer, generation);
    return child;
}

std::vector<std::string> Lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') // a last line cut by a kill has none
            lines.push_back(line.substr(0, line.size() - 1));
    }
    std::fclose(file);
    return lines;
}

TEST(KilledWriters, NoRecordLostNoneTornDoublesOnlyOfKeptRecords)
{
    ZoneScope utc{"UTC0"};
    TempDir dir;
    const std::string log = dir.Write("results.txt", "");
    const std::string away = dir.File("results.away");

    std::mt19937 random(20261215);
    std::vector<pid_t> writers(kWriters);
    std::vector<int> generation(kWriters, 0);
    for (int w = 0; w < kWriters; ++w)
        writers[w] = StartWriter(dir, w, 0);

    int kills = 0;
    int logAbsences = 0;
    bool logAway = false;
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 25));
        const unsigned action = random() % 3;
        if (action == 0) {
            // The log comes and goes: records are kept, then moved on its return.
            std::filesystem::rename(logAway ? away : log, logAway ? log : away);
            logAway = !logAway;
            logAbsences += logAway ? 1 : 0;
        } else {
            const int w = static_cast<int>(random() % kWriters);
            ::kill(writers[w], SIGKILL);
            ::waitpid(writers[w], nullptr, 0);
            ++kills;
            writers[w] = StartWriter(dir, w, ++generation[w]);
        }
    }
    for (const pid_t writer : writers) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    if (logAway)
        std::filesystem::rename(away, log);

    // Whatever waits in the pending files goes to the log with one more record from each computer.
    ScriptedClock clock{1700000000};
    for (int pc = 0; pc < kComputers; ++pc) {
        ResultRecord last;
        last.Name = "final" + std::to_string(pc);
        last.ClassBand = "8-9";
        last.ThirdField = "5";
        last.QuestionCount = 10;
        WriteResultRecord(log, dir.File("pc" + std::to_string(pc) + "/tavelin/pending-results.log"),
                          last, clock);
        EXPECT_EQ(std::filesystem::file_size(
                      dir.File("pc" + std::to_string(pc) + "/tavelin/pending-results.log")),
                  0u);
    }

    std::map<std::string, int> inLog;
    std::size_t records = 0;
    int torn = 0;
    ResultsLogParser parser(log);
    ResultRecord record;
    std::size_t line = 0;
    while (parser.Next(record, line, [&](const ResultsLogNote &note) {
        if (note.kind != ResultsLogNote::Kind::DuplicateRecord) {
            ++torn;
            ADD_FAILURE() << "line " << note.FirstLine << ": " << note.Detail;
        }
    })) {
        ++inLog[record.Name];
        ++records;
    }
    EXPECT_EQ(torn, 0);

    int confirmed = 0;
    int kept = 0;
    int lost = 0;
    int refusedOutright = 0;
    std::set<std::string> writtenDirectly;
    for (int w = 0; w < kWriters; ++w) {
        for (std::string name : Lines(dir.File("confirmed-" + std::to_string(w)))) {
            if (name.starts_with('!')) {
                ++refusedOutright;
                continue;
            }
            if (name.starts_with('k')) {
                name.erase(0, 1);
                ++kept;
            } else {
                writtenDirectly.insert(name);
            }
            ++confirmed;
            if (!inLog.contains(name)) {
                ++lost;
                ADD_FAILURE() << name << " returned but is not in the log";
            }
        }
    }
    int doubled = 0;
    for (const auto &[name, count] : inLog) {
        doubled += count - 1;
        // Only what went through a pending file can come twice.
        EXPECT_TRUE(count == 1 || !writtenDirectly.contains(name)) << name << " x" << count;
    }

    EXPECT_EQ(lost, 0);
    EXPECT_EQ(refusedOutright, 0);
    EXPECT_GT(confirmed, 50) << "too few records to say anything";
    EXPECT_GT(kills, 20);
    EXPECT_GT(logAbsences, 5);
    EXPECT_GT(kept, 10) << "too few records went through a pending file";
    // A kept record comes twice only when its writer was killed between a piece's write to the
    // log and the mark that says the piece was taken: a window of two system calls, where before
    // it was the whole sync of the log. The figure goes to docs/reliability.md.
    std::printf("[ figures  ] %d kills, the log away %d times: %zu records in the log, %d returned "
                "by their writers (%d of them kept first; none lost, none torn), %d doubled\n",
                kills, logAbsences, records, confirmed, kept, doubled);
}

} // namespace
} // namespace tavelin
