/*
 * Turns plain questions and answers into the bytes of a question file, scrambling each line by a
 * shift that depends on the question's place in the whole bank.
 */
#include "bankfixture.h"

#include "questionfile.h"

namespace tavelin::testsupport {

BankFixture BankFixture::Numbered(const std::array<std::int32_t, 6> &sizes)
{
    BankFixture bank;
    std::int32_t ordinal = 0;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        for (std::int32_t i = 0; i < sizes[s]; ++i, ++ordinal) {
            // The ordinal runs on across sections, so texts stay unique while answers repeat:
            // question 8 gets 8 % 7 + 1 = 2.
            bank.sections[s].push_back(
                {"Q" + std::to_string(ordinal), std::to_string(ordinal % 7 + 1)});
        }
    }
    return bank;
}

std::string BankFixture::QuestionFile() const
{
    // A counts line set by the test is written unchecked, so it can disagree with the sections.
    std::string file = countsLine;
    if (file.empty()) {
        for (std::size_t s = 0; s < sections.size(); ++s)
            file += (s ? " " : "") + std::to_string(sections[s].size());
    }
    file += "\r\n";
    std::int32_t ordinal = 0;
    for (const auto &section : sections) {
        for (const auto &question : section) {
            file +=
                QuestionFile::Scramble(question.text, QuestionFile::TextShift(ordinal)) + "\r\n";
            file += QuestionFile::Scramble(question.answer, QuestionFile::AnswerShift(ordinal)) +
                    "\r\n";
            // Empty sections leave the ordinal alone, so the shifts stay in step.
            ++ordinal;
        }
    }
    return file;
}

std::string BankFixture::AnswerListFile(const std::vector<std::string> &entries)
{
    std::string file = std::to_string(entries.size()) + "\r\n";
    for (const auto &entry : entries)
        file += entry + "\r\n";
    return file;
}

} // namespace tavelin::testsupport
