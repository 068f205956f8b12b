// What the teachers' pack writes, the program reads back: every question's text and answer
// number, by ordinal and through a whole test.
#include "banksource.h"
#include "cp1251.h"
#include "randomsource.h"
#include "tempdir.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

struct Question {
    int section = 1;
    std::int32_t answer = 1;
    std::string text; // UTF-8
};

struct Bank {
    const char *name;
    std::vector<Question> questions; // in section order, so that the list index is the ordinal
};

std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Every character Windows-1251 holds that a question text may use, in UTF-8.
std::string EveryCharacter()
{
    std::string plain;
    for (int b = 32; b < 256; ++b) {
        if (b != 0x7F && b != 0x98)
            plain += static_cast<char>(b);
    }
    return Cp1251ToUtf8(plain);
}

std::vector<Bank> Banks()
{
    std::vector<Bank> banks = {
        {"Cyrillic",
         {{1, 2, "Какой город — столица России?"},
          {1, 1, "Ёжик, ёлка и № 5"},
          {2, 4, "Что такое «ямб»?"},
          {3, 3, "Сколько будет 2 + 2 * 2?"},
          {4, 1, "Кто написал «Евгения Онегина»?"},
          {5, 2, "ЪЫЬЭЮЯ ъыьэюя"},
          {6, 7, "Последний вопрос…"}}},
        {"empty texts",
         {{1, 5, ""},
          {1, 1, "not empty"},
          {2, 5, ""},
          {3, 5, ""},
          {3, 2, "  blanks  "},
          {5, 5, ""},
          {6, 5, ""}}},
        {"long lines and answer numbers",
         {{1, 2147483647, Repeat("Жa", 35000)},
          {2, 1234567890, Repeat("Щ", 300000)}, // longer than one read of the loader
          {2, 100, "short"},
          {3, 9, Repeat("w", 255)},
          {3, 10, Repeat("w", 256)},
          {4, 3, Repeat("я ", 40000)}}},
    };
    // Enough questions for every shift of a text line and of an answer line.
    Bank everyShift{"every shift", {}};
    constexpr int kQuestions = 240;
    for (int q = 0; q < kQuestions; ++q) {
        everyShift.questions.push_back(
            {1 + q * 6 / kQuestions, q % 13 + 1, std::to_string(q) + ": " + EveryCharacter()});
    }
    banks.push_back(everyShift);
    return banks;
}

std::string Pack(const Bank &bank)
{
    std::string source;
    for (const Question &q : bank.questions)
        source +=
            std::to_string(q.section) + "\t" + std::to_string(q.answer) + "\t" + q.text + "\n";
    BankSource packer;
    SourceProblems problems;
    EXPECT_TRUE(packer.Parse(source, SourceEncoding::Utf8, problems))
        << (problems.shown.empty() ? "" : problems.shown[0].message);
    std::ostringstream out;
    packer.WriteQuestionFile(out);
    return out.str();
}

TEST(PackThenLoad, TheProgramReadsBackWhatPackWrote)
{
    for (const Bank &bank : Banks()) {
        SCOPED_TRACE(bank.name);
        TempDir dir;
        SeededRandomSource random(7);
        TTest test(dir.Write("q.txt", Pack(bank)), dir.Write("a.txt", "1\r\nA\r\n"), random);

        // By ordinal.
        ASSERT_EQ(test.totalCount(), static_cast<std::int32_t>(bank.questions.size()));
        std::map<std::string, std::int32_t> lowerSections; // sections 1 to 3: text, answer
        std::multiset<std::string> toAsk;
        for (std::size_t q = 0; q < bank.questions.size(); ++q) {
            const Question &question = bank.questions[q];
            const std::string text = *Utf8ToCp1251(question.text);
            const auto ordinal = static_cast<std::int32_t>(q);
            EXPECT_EQ(test.questionText(ordinal), text) << q;
            EXPECT_EQ(test.questionAnswer(ordinal), question.answer) << q;
            if (question.section <= 3) {
                // Equal texts in a bank carry equal answers, so that a text tells its answer.
                const auto [at, added] = lowerSections.emplace(text, question.answer);
                ASSERT_EQ(at->second, question.answer) << "the bank is ambiguous";
                toAsk.insert(text);
            }
        }

        // A test of class band 6-7 over the whole of its pool, sections 1 to 3: each question
        // is asked once, as the program shows it, and its answer number scores.
        const std::int32_t length = test.LargestTest(1);
        ASSERT_EQ(length, static_cast<std::int32_t>(toAsk.size()));
        if (length == 0)
            continue;
        test.BeginTest(1, length);
        std::multiset<std::string> asked;
        for (std::int32_t i = 0; i < length; ++i) {
            const std::string text = test.NextQuestion();
            const auto found = lowerSections.find(text);
            ASSERT_NE(found, lowerSections.end()) << "question " << i << " is none of the bank's";
            asked.insert(text);
            test.CheckAnswer(found->second);
        }
        EXPECT_EQ(test.GetScore(), length);
        EXPECT_EQ(asked, toAsk);
        test.EndTest();
    }
}

} // namespace
} // namespace tavelin::tools
