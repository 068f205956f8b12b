// Writers on several computers append to one results log in a shared folder, through the
// program's own WriteResultRecord; then the log is checked through every computer's view of it.
// Driven by sharedlog_test.sh, which mounts one network volume once per computer.
//
//   sharedlog_harness run STATE SECONDS WRITERS LOG...   WRITERS per computer, each writing for
//       SECONDS (one writer is killed and started again half way); a computer's records wait in
//       its own pending file, STATE/pc<N>/tavelin/pending-results.log
//   sharedlog_harness oldlog STATE LOG   a log as an older program leaves it, ending in a Ctrl-Z
//   sharedlog_harness flush STATE LOG...    one more record from each computer, through its own
//       view, so that whatever waits in its pending file goes to the log
//   sharedlog_harness check STATE LOG...    every returned record in the log whole, once, in its
//       writer's order; the log the same through every view
//   sharedlog_harness ctrlz STATE TRIALS LOG...   trials of 2 writers per computer writing 3
//       records each into a log that ends in a Ctrl-Z, each checked; the same trials on a local
//       disk (STATE/local) for the appends per second
//
// Exit 0 when everything returned is in the log, whole and once; 1 otherwise; 2 on a usage error.
#include "resultrecord.h"
#include "scriptedclock.h"
#include "zonescope.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tavelin::ResultRecord;
using tavelin::ResultRecordError;
using tavelin::ResultsLogNote;
using tavelin::ResultsLogParser;
using tavelin::WriteResultRecord;
using tavelin::testsupport::ScriptedClock;
namespace fs = std::filesystem;

std::string PendingFile(const std::string &state, std::size_t pc)
{
    return state + "/pc" + std::to_string(pc) + "/tavelin/pending-results.log";
}

// A record's name says whose it is: computer, writer, the writer's life (a killed writer is
// started again as a new life) and its place in that life's series.
int g_round = 0; // each run of writers on the same log, so that names stay unique

std::string Name(std::size_t pc, int writer, int life, int sequence)
{
    return "r" + std::to_string(g_round) + "pc" + std::to_string(pc) + "w" +
           std::to_string(writer) + "l" + std::to_string(life) + "n" + std::to_string(sequence);
}

ResultRecord Record(const std::string &name, int sequence)
{
    ResultRecord entry;
    entry.Name = name;
    entry.ClassBand = "8-9";
    entry.ThirdField = "5";
    entry.QuestionCount = 10;
    entry.Score = sequence % 11;
    return entry;
}

// Writes records until `records` are written or the time is up, noting after each one that
// returned how it went: "" written to the log, "k" kept in the pending file, "!" neither.
[[noreturn]] void WriterLoop(const std::string &log, const std::string &pending,
                             const std::string &confirmations, std::size_t pc, int writer, int life,
                             int records, std::chrono::steady_clock::time_point until)
{
    ScriptedClock clock{1700000000};
    const int confirmed = ::open(confirmations.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (confirmed < 0)
        ::_exit(3);
    for (int sequence = 0; sequence < records && std::chrono::steady_clock::now() < until;
         ++sequence) {
        const ResultRecord entry = Record(Name(pc, writer, life, sequence), sequence);
        std::string how;
        try {
            WriteResultRecord(log, pending, entry, clock);
        } catch (const ResultRecordError &error) {
            how = error.kept() ? "k" : "!";
        } catch (const std::exception &) {
            how = "!";
        }
        const std::string line = how + entry.Name + "\n";
        if (::write(confirmed, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(3);
    }
    ::_exit(0);
}

struct Writer {
    std::size_t pc;
    int index;
    int life;
    pid_t pid;
};

pid_t Start(const std::string &state, const std::vector<std::string> &logs, const Writer &w,
            int records, std::chrono::steady_clock::time_point until)
{
    const std::string confirmations = state + "/confirmed-" + Name(w.pc, w.index, w.life, 0);
    const pid_t child = ::fork();
    if (child == 0)
        WriterLoop(logs[w.pc], PendingFile(state, w.pc), confirmations, w.pc, w.index, w.life,
                   records, until);
    return child;
}

// Starts `perPc` writers on every computer and waits for them; with `killHalfWay`, one of them
// is killed half way through `seconds` and started again. Returns the seconds it took.
double RunWriters(const std::string &state, const std::vector<std::string> &logs, int perPc,
                  int records, std::chrono::milliseconds duration, bool killHalfWay)
{
    const auto began = std::chrono::steady_clock::now();
    const auto until = began + duration;
    std::vector<Writer> writers;
    for (std::size_t pc = 0; pc < logs.size(); ++pc)
        for (int i = 0; i < perPc; ++i) {
            Writer w{pc, i, 0, 0};
            w.pid = Start(state, logs, w, records, until);
            writers.push_back(w);
        }
    if (killHalfWay) {
        std::this_thread::sleep_for(duration / 2);
        Writer &victim = writers.front();
        ::kill(victim.pid, SIGKILL);
        ::waitpid(victim.pid, nullptr, 0);
        ++victim.life;
        victim.pid = Start(state, logs, victim, records, until);
        std::printf("killed writer %s and started it again\n",
                    Name(victim.pc, victim.index, victim.life - 1, 0).c_str());
    }
    int failed = 0;
    for (const Writer &w : writers) {
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    if (failed > 0)
        std::printf("%d writers did not end well\n", failed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void Flush(const std::string &state, const std::vector<std::string> &logs)
{
    ScriptedClock clock{1700000000};
    for (std::size_t pc = 0; pc < logs.size(); ++pc)
        WriteResultRecord(logs[pc], PendingFile(state, pc), Record("final" + std::to_string(pc), 0),
                          clock);
}

// The file as the server holds it, not as this computer's caches last saw it.
std::string ReadWhole(const std::string &path)
{
    struct statx sx {};
    ::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &sx);
    if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Figures {
    int records = 0;   // in the log
    int confirmed = 0; // returned by their writers, written or kept
    int kept = 0;      // of those, kept in a pending file first
    int refused = 0;   // neither written nor kept
    int lost = 0;
    int doubled = 0;
    int doubledKept = 0; // of those, records kept first: the log took a write whose reply was lost
    int torn = 0;
    int disorder = 0;
    int views = 0; // views of the log that differ from the first
    int writers = 0;

    void Add(const Figures &o)
    {
        records += o.records, confirmed += o.confirmed, kept += o.kept, refused += o.refused;
        lost += o.lost, doubled += o.doubled, doubledKept += o.doubledKept, torn += o.torn,
            disorder += o.disorder;
        views += o.views, writers += o.writers;
    }
    bool Good() const
    {
        return lost == 0 && doubled == doubledKept && torn == 0 && disorder == 0 && views == 0 &&
               refused == 0;
    }
    std::string Line() const
    {
        return std::to_string(records) + " records in the log from " + std::to_string(writers) +
               " writers, " + std::to_string(confirmed) + " returned (" + std::to_string(kept) +
               " kept first, " + std::to_string(refused) + " refused): lost " +
               std::to_string(lost) + ", doubled " + std::to_string(doubled) + " (" +
               std::to_string(doubledKept) + " of them kept first), torn " + std::to_string(torn) +
               ", out of order " + std::to_string(disorder) + ", views differing " +
               std::to_string(views);
    }
};

std::vector<std::string> ConfirmedLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Reads the log through every view and checks it against what the writers were told; prints
// what went wrong.
Figures Check(const std::string &state, const std::vector<std::string> &logs)
{
    Figures f;
    // A reader's view may lag behind for as long as its caches say (about a second with the
    // volume's defaults); a view still differing after that is a fault.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    for (std::size_t v = 1; v < logs.size(); ++v)
        while (ReadWhole(logs[v]) != ReadWhole(logs.front()))
            if (std::chrono::steady_clock::now() > deadline) {
                ++f.views;
                std::printf("the log through %s differs from the log through %s\n", logs[v].c_str(),
                            logs.front().c_str());
                break;
            } else {
                std::this_thread::sleep_for(100ms);
            }

    std::map<std::string, int> count;
    std::vector<std::string> order;
    ResultsLogParser parser(logs.front());
    ResultRecord record;
    std::size_t line = 0;
    while (parser.Next(record, line, [&](const ResultsLogNote &note) {
        if (note.kind == ResultsLogNote::Kind::DuplicateRecord)
            return;
        ++f.torn;
        std::printf("line %zu: %s\n", note.FirstLine, note.Detail.c_str());
    })) {
        ++f.records;
        if (++count[record.Name] == 1)
            order.push_back(record.Name);
    }
    std::set<std::string> keptNames;

    // Per writer's life, the records must stand in the order they were written.
    std::map<std::string, int> lastSequence;
    for (const std::string &name : order) {
        const auto n = name.rfind('n');
        if (name.starts_with("final") || n == std::string::npos)
            continue;
        const std::string life = name.substr(0, n);
        const int sequence = std::atoi(name.c_str() + n + 1);
        const auto it = lastSequence.find(life);
        if (it != lastSequence.end() && it->second >= sequence) {
            ++f.disorder;
            std::printf("%s stands after %sn%d\n", name.c_str(), life.c_str(), it->second);
        }
        lastSequence[life] = sequence;
    }

    for (const auto &entry : fs::directory_iterator(state)) {
        if (!entry.path().filename().string().starts_with("confirmed-"))
            continue;
        ++f.writers;
        for (std::string name : ConfirmedLines(entry.path())) {
            if (name.starts_with('!')) {
                ++f.refused;
                std::printf("%s was neither written nor kept\n", name.c_str() + 1);
                continue;
            }
            if (name.starts_with('k')) {
                name.erase(0, 1);
                ++f.kept;
                keptNames.insert(name);
            }
            ++f.confirmed;
            if (!count.contains(name)) {
                ++f.lost;
                std::printf("%s returned but is not in the log\n", name.c_str());
            }
        }
    }
    // Only a record that went through a pending file may come twice: its write reached the log
    // but the answer did not (the server went away in between), so it was kept as well.
    for (const auto &[name, n] : count)
        if (n > 1) {
            f.doubled += n - 1;
            if (keptNames.contains(name))
                f.doubledKept += n - 1;
            std::printf("%s %d times%s\n", name.c_str(), n,
                        keptNames.contains(name) ? " (kept first)" : "");
        }
    return f;
}

void Clear(const std::string &state)
{
    fs::remove_all(state);
    fs::create_directories(state);
}

// A log as an older program or an editor leaves it: a record, then the end-of-file mark.
void WriteOldLog(const std::string &path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    ScriptedClock clock{1600000000};
    WriteResultRecord(path, path + ".pending", Record("old", 0), clock);
    std::ofstream(path, std::ios::binary | std::ios::app) << '\x1A';
}

// The trials against a log that ends in a Ctrl-Z: all writers start together, so that the first
// appends, the ones that find the Ctrl-Z, meet.
Figures CtrlZTrials(const std::string &state, const std::vector<std::string> &logs, int trials,
                    double &seconds, int &appends, int &failedTrials)
{
    Figures total;
    for (int t = 0; t < trials; ++t) {
        Clear(state);
        WriteOldLog(logs.front());
        // Every view sees the file before the writers start, as a class room's PCs have the log
        // open from the test before.
        for (const std::string &log : logs)
            ReadWhole(log);
        seconds += RunWriters(state, logs, 2, 3, 60s, false);
        Figures f = Check(state, logs);
        appends += f.confirmed;
        if (!f.Good()) {
            ++failedTrials;
            std::printf("trial %d: %s\n", t + 1, f.Line().c_str());
        }
        total.Add(f);
    }
    return total;
}

int Usage()
{
    std::fprintf(stderr, "usage: sharedlog_harness run STATE SECONDS WRITERS LOG...\n"
                         "       sharedlog_harness flush STATE LOG...\n"
                         "       sharedlog_harness check STATE LOG...\n"
                         "       sharedlog_harness ctrlz STATE TRIALS LOG...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    tavelin::testsupport::ZoneScope utc{"UTC0"};
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 4)
        return Usage();
    const std::string command = argv[1];
    const std::string state = argv[2];
    try {
        if (command == "run" && argc >= 6) {
            const std::vector<std::string> logs(argv + 5, argv + argc);
            fs::create_directories(state);
            while (fs::exists(state + "/round-" + std::to_string(g_round)))
                ++g_round;
            std::ofstream(state + "/round-" + std::to_string(g_round)).put('\n');
            const double seconds =
                RunWriters(state, logs, std::atoi(argv[4]), 1 << 30,
                           std::chrono::milliseconds(int(std::atof(argv[3]) * 1000)), true);
            std::printf("wrote for %.1f s\n", seconds);
            return 0;
        }
        if (command == "oldlog") {
            WriteOldLog(argv[3]);
            return 0;
        }
        if (command == "flush") {
            Flush(state, std::vector<std::string>(argv + 3, argv + argc));
            for (int pc = 0; pc + 3 < argc; ++pc)
                if (fs::exists(PendingFile(state, pc)) &&
                    fs::file_size(PendingFile(state, pc)) != 0) {
                    std::printf("%s still holds records\n", PendingFile(state, pc).c_str());
                    return 1;
                }
            return 0;
        }
        if (command == "check") {
            const Figures f = Check(state, std::vector<std::string>(argv + 3, argv + argc));
            std::printf("%s\n", f.Line().c_str());
            return f.Good() && f.confirmed > 0 ? 0 : 1;
        }
        if (command == "ctrlz" && argc >= 5) {
            const int trials = std::atoi(argv[3]);
            const std::vector<std::string> logs(argv + 4, argv + argc);
            double shareSeconds = 0;
            int shareAppends = 0;
            int shareFailed = 0;
            const Figures share = CtrlZTrials(state + "/share", logs, trials, shareSeconds,
                                              shareAppends, shareFailed);
            // The same trials on a local disk, every writer on one computer's view.
            fs::create_directories(state + "/local");
            const std::vector<std::string> local(logs.size(), state + "/local/results.txt");
            double localSeconds = 0;
            int localAppends = 0;
            int localFailed = 0;
            const Figures disk = CtrlZTrials(state + "/local/state", local, trials, localSeconds,
                                             localAppends, localFailed);
            std::printf("ctrl-z trials: %d trials, %zu computers, 2 writers each, 3 records "
                        "each\n",
                        trials, logs.size());
            std::printf("  share: %d trials lost records; %s\n", shareFailed, share.Line().c_str());
            std::printf("  local disk: %d trials lost records; %s\n", localFailed,
                        disk.Line().c_str());
            // Appends per second, writers going on for a while: 2 on each computer.
            const auto rate = [](const std::string &at, const std::vector<std::string> &views) {
                Clear(at);
                WriteOldLog(views.front());
                const double seconds = RunWriters(at, views, 2, 1 << 30, 2s, false);
                const Figures f = Check(at, views);
                std::printf("  %s\n", f.Line().c_str());
                return f.Good() ? f.confirmed / seconds : 0.0;
            };
            const double shareRate = rate(state + "/share", logs);
            const double localRate = rate(state + "/local/state", local);
            std::printf("  appends per second: %.0f on the share, %.0f on the local disk\n",
                        shareRate, localRate);
            return share.Good() && disk.Good() && shareRate > 0 && localRate > 0 ? 0 : 1;
        }
    } catch (const std::exception &error) {
        std::printf("%s\n", error.what());
        return 1;
    }
    return Usage();
}
