// Loading speed of the bank against a plain sequential read of the same file, and the draw of a
// test at the largest pool size. Run: ttest_bench [--benchmark_filter=...]
//   ttest_bench --peak-memory N   loads a generated bank of N questions once and prints the peak
//                                 memory the load added, next to the file's size.
#include "cp1251.h"
#include "largeblock.h"
#include "openfile.h"
#include "questionfile.h"
#include "randomsource.h"
#include "ttest.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using tavelin::QuestionFile;
using tavelin::TTest;

struct BankFiles {
    std::string questions;
    std::string answers;
    std::uintmax_t size = 0;
};

// A bank of n questions spread evenly over the six sections, texts of about 60 Cyrillic bytes.
const BankFiles &Bank(std::int64_t n)
{
    static std::map<std::int64_t, BankFiles> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const auto dir = std::filesystem::temp_directory_path();
    BankFiles files{(dir / ("tavelin-bench-q-" + std::to_string(n) + ".txt")).string(),
                    (dir / "tavelin-bench-a.txt").string(), 0};
    std::ofstream out(files.questions, std::ios::binary);
    std::int64_t rest = n;
    for (int s = 0; s < 6; ++s) {
        const std::int64_t count = n / 6 + (s < n % 6 ? 1 : 0);
        out << count << (s < 5 ? " " : "\r\n");
        rest -= count;
    }
    const std::string stem = *tavelin::Utf8ToCp1251("Вопрос номер ");
    const std::string tail = *tavelin::Utf8ToCp1251(": какой ответ из списка верный?");
    for (std::int64_t q = 0; q < n; ++q) {
        out << QuestionFile::Scramble(stem + std::to_string(q) + tail, QuestionFile::TextShift(q))
            << "\r\n"
            << QuestionFile::Scramble(std::to_string(q % 20 + 1), QuestionFile::AnswerShift(q))
            << "\r\n";
    }
    out.close();
    std::ofstream answers(files.answers, std::ios::binary);
    answers << "20\r\n";
    for (int i = 1; i <= 20; ++i)
        answers << "Answer " << i << "\r\n";
    answers.close();
    files.size = std::filesystem::file_size(files.questions);
    return made.emplace(n, files).first->second;
}

void BM_Create(benchmark::State &state)
{
    const BankFiles &bank = Bank(state.range(0));
    tavelin::SeededRandomSource random(1);
    for (auto _ : state) {
        TTest test(bank.questions, bank.answers, random);
        benchmark::DoNotOptimize(test.totalCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size));
}

// The floor: read the file in large blocks and look at every byte once (count the CRs).
// Large-block memory for a standard container, so that a plain read pays for its memory as the
// loader does.
template<class T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template<class U> LargeBlockAllocator(const LargeBlockAllocator<U> &) noexcept {}
    T *allocate(std::size_t n)
    {
        return static_cast<T *>(tavelin::AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { tavelin::FreeLargeBlock(p, n * sizeof(T)); }
    template<class U> bool operator==(const LargeBlockAllocator<U> &) const noexcept
    {
        return true;
    }
};

void BM_PlainSequentialRead(benchmark::State &state)
{
    const BankFiles &bank = Bank(state.range(0));
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        const tavelin::FileDescriptor fd(::open(bank.questions.c_str(), O_RDONLY));
        std::size_t lines = 0;
        for (ssize_t got; (got = ::read(fd.get(), buffer.data(), buffer.size())) > 0;) {
            for (const char *p = buffer.data(), *end = p + got;
                 (p = static_cast<const char *>(std::memchr(p, '\r', end - p))); ++p)
                ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size));
}

// The same read into a fresh block of the file's size, as a loader that keeps the file in memory
// must: this pays for the new memory as Create does.
void BM_PlainReadIntoMemory(benchmark::State &state)
{
    const BankFiles &bank = Bank(state.range(0));
    for (auto _ : state) {
        std::vector<char, LargeBlockAllocator<char>> block(bank.size);
        const tavelin::FileDescriptor fd(::open(bank.questions.c_str(), O_RDONLY));
        std::size_t at = 0;
        for (ssize_t got; (got = ::read(fd.get(), block.data() + at, block.size() - at)) > 0;)
            at += static_cast<std::size_t>(got);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size));
}

void BM_BeginTestLargestPool(benchmark::State &state)
{
    const BankFiles &bank = Bank(1000000);
    tavelin::SeededRandomSource random(1);
    TTest test(bank.questions, bank.answers, random);
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        test.BeginTest(3, count);
        test.EndTest();
    }
    state.counters["pool"] = test.LargestTest(3);
}

BENCHMARK(BM_Create)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSequentialRead)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadIntoMemory)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeginTestLargestPool)->Arg(10)->Arg(166666)->Unit(benchmark::kMillisecond);

rusage Usage()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double Seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) {
        const BankFiles &bank = Bank(std::stoll(argv[2]));
        const rusage before = Usage();
        tavelin::SeededRandomSource random(1);
        TTest test(bank.questions, bank.answers, random);
        const rusage after = Usage();
        const long added = after.ru_maxrss - before.ru_maxrss;
        std::printf("questions %d, file %ju KiB, peak added by loading %ld KiB (%.2f x file); "
                    "user %.1f ms, system %.1f ms, %ld page faults\n",
                    test.totalCount(), bank.size / 1024, added,
                    double(added) * 1024 / double(bank.size),
                    1000 * (Seconds(after.ru_utime) - Seconds(before.ru_utime)),
                    1000 * (Seconds(after.ru_stime) - Seconds(before.ru_stime)),
                    after.ru_minflt - before.ru_minflt);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
