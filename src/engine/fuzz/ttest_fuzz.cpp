// Feeds arbitrary bytes to the bank loader as a question file and an answer-list file, then runs
// one short test at a class level the input picks. What one input may make the engine do is
// capped (one test of at most a few questions), not what it may contain.
#include "fuzzfile.h"
#include "ioerror.h"
#include "randomsource.h"
#include "ttest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t kMostQuestions = 4;

class CountingList : public tavelin::AnswerListTarget {
public:
    void Clear() override { m_count = 0; }
    void Add(std::string_view entry) override { m_count += entry.size() + 1; }
    std::size_t count() const { return m_count; }

private:
    std::size_t m_count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using tavelin::fuzz::WriteFuzzFile;
    // The first byte says where the question file ends and the answer list begins, the second
    // which class level is tested and how the answers go.
    if (size < 2)
        return 0;
    const std::uint8_t control = data[1];
    const std::size_t bodySize = size - 2;
    const std::uint8_t *body = data + 2;
    const std::size_t split = std::min<std::size_t>(bodySize, data[0] * bodySize / 255);
    static const std::string questions = tavelin::fuzz::FuzzFilePath("q");
    static const std::string answers = tavelin::fuzz::FuzzFilePath("a");
    WriteFuzzFile("q", body, split);
    WriteFuzzFile("a", body + split, bodySize - split);

    tavelin::SeededRandomSource random(size);
    try {
        tavelin::TTest test(questions, answers, random);
        // Whatever the counts claim, a loaded bank holds every question and entry it counts.
        if (test.questionFile().questionsInFile() != test.totalCount() ||
            test.answerListCount() < 1)
            std::abort();
        CountingList list;
        test.FillAnswerList(list);
        if (list.count() < static_cast<std::size_t>(test.answerListCount()))
            std::abort();
        const std::int32_t level = control % 3 + 1;
        const std::int32_t count = std::min(test.LargestTest(level), kMostQuestions);
        if (count >= 1) {
            test.BeginTest(level, count);
            for (std::int32_t i = 0; i < count; ++i) {
                test.NextQuestion();
                test.CheckAnswer((control >> (i % 6)) & 1 ? test.questionAnswer(0) : 0);
            }
            test.EndTest();
        }
    } catch (const tavelin::Error &) {
        // A file the loader refuses is a fine outcome; a crash, a hang or a leak is not.
    }
    return 0;
}
