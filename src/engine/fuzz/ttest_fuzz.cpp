// Feeds arbitrary bytes to the bank loader as a question file and an answer-list file, then runs
// a short test at every class level the loaded bank can serve.
#include "ioerror.h"
#include "randomsource.h"
#include "ttest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

class CountingList : public tavelin::AnswerListTarget {
public:
    void Clear() override { m_count = 0; }
    void Add(std::string_view entry) override { m_count += entry.size() + 1; }

private:
    std::size_t m_count = 0;
};

std::string WriteTemp(const char *name, const std::uint8_t *data, std::size_t size)
{
    const std::string path = "/tmp/tavelin-fuzz-" + std::to_string(::getpid()) + "-" + name;
    if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte says where the question file ends and the answer list begins.
    const std::size_t split = size ? std::min<std::size_t>(size - 1, data[0] * size / 256) : 0;
    const std::uint8_t *rest = size ? data + 1 : data;
    const std::string questions = WriteTemp("q", rest, split);
    const std::string answers = WriteTemp("a", rest + split, size ? size - 1 - split : 0);

    tavelin::SeededRandomSource random(size);
    try {
        tavelin::TTest test(questions, answers, random);
        if (test.answerListCount() <= 100000) {
            CountingList list;
            test.FillAnswerList(list);
        }
        for (std::int32_t level = 1; level <= 3; ++level) {
            const std::int32_t count = std::min(test.LargestTest(level), 5);
            if (count < 1)
                continue;
            test.BeginTest(level, count);
            for (std::int32_t i = 0; i < count; ++i) {
                test.NextQuestion();
                test.CheckAnswer(static_cast<std::int32_t>(i + size) % 4);
            }
            test.EndTest();
        }
    } catch (const tavelin::Error &) {
        // A file the loader refuses is a fine outcome; a crash or a leak is not.
    }
    std::remove(questions.c_str());
    std::remove(answers.c_str());
    return 0;
}
