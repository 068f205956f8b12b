// Feeds arbitrary bytes to the reader of the teachers' bank source (TSV) in each encoding; a
// source it takes is packed into a question file, which the program's reader must read back
// with the same counts and every question.
#include "banksource.h"
#include "fuzzfile.h"
#include "ioerror.h"
#include "questionfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using tavelin::tools::SourceEncoding;
    if (size < 1)
        return 0;
    const SourceEncoding encodings[] = {SourceEncoding::Detect, SourceEncoding::Utf8,
                                        SourceEncoding::Windows1251};
    const SourceEncoding encoding = encodings[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    tavelin::tools::BankSource source;
    tavelin::tools::SourceProblems problems;
    const bool ok = source.Parse(bytes, encoding, problems);
    if (problems.shown.size() > tavelin::tools::SourceProblems::kShown ||
        problems.shown.size() > problems.total || ok != (problems.total == 0))
        std::abort();
    if (!ok)
        return 0;
    std::ostringstream out;
    source.WriteQuestionFile(out);
    const std::string packed = out.str();
    const std::string path = tavelin::fuzz::WriteFuzzFile(
        "bank", reinterpret_cast<const std::uint8_t *>(packed.data()), packed.size());
    try {
        const tavelin::QuestionFile file(path);
        if (!file.countsValid() || file.sectionCounts() != source.sectionCounts() ||
            file.questionsInFile() != static_cast<std::int32_t>(source.questionCount()) ||
            file.textAfterLastQuestion())
            std::abort();
    } catch (const tavelin::Error &) {
        std::abort();
    }
    return 0;
}
