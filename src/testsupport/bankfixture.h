#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavelin::testsupport {

struct FixtureQuestion {
    std::string text;   // plain Windows-1251 text
    std::string answer; // the plain answer line, usually a number
};

// Builds question files and answer lists byte for byte, the way teachers' files look.
class BankFixture {
public:
    // The counts line as written; by default the six section sizes separated by blanks.
    std::string countsLine;
    std::array<std::vector<FixtureQuestion>, 6> sections;

    // A bank whose sections have the given sizes; question q (ordinal) reads "Q<q>" and has
    // answer number q % 7 + 1.
    static BankFixture Numbered(const std::array<std::int32_t, 6> &sizes);

    // The question file: counts line, then the scrambled lines, all ended with CR LF.
    std::string QuestionFile() const;
    static std::string AnswerListFile(const std::vector<std::string> &entries);
};

} // namespace tavelin::testsupport
