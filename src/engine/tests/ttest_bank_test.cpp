/*
 * Loads TTest from small question and answer files and checks what it accepts, what it refuses and
 * the bytes it gives back. A bank holds six counts, then a text line and an answer line per
 * question; the shift grows by one per line, so question q is scrambled with 2q and 2q + 1. Load
 * writes both files and constructs the test, and refusals come out of that constructor as
 * exceptions. The scrambling and the number conversion are first checked on their own, as static
 * functions.
 */
#include "bankfixture.h"
#include "ioerror.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "ttest.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testsupport::BankFixture;
using testsupport::ScriptedRandom;
using testsupport::TempDir;

class RecordingList : public AnswerListTarget {
public:
    // Starts with an entry so that a FillAnswerList that adds without clearing first shows up in
    // the comparison.
    std::vector<std::string> items{"stale"};
    void Clear() override { items.clear(); }
    void Add(std::string_view entry) override { items.emplace_back(entry); }
};

struct Loaded {
    // Members are destroyed in reverse order, so `test` goes before the random source and the
    // directory it was built with. Load hands the struct out by pointer, which keeps `random` at
    // one address.
    TempDir dir;
    ScriptedRandom random;
    std::unique_ptr<TTest> test;
};

std::unique_ptr<Loaded> Load(const std::string &questions, const std::string &answers)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->test = std::make_unique<TTest>(loaded->dir.Write("q.txt", questions),
                                           loaded->dir.Write("a.txt", answers), loaded->random);
    return loaded;
}

// Returns 0 if the files loaded. Other exception types aren't caught here and fail the calling
// test.
int ErrorCodeOf(const std::string &questions, const std::string &answers)
{
    try {
        Load(questions, answers);
    } catch (const InOutError &error) {
        return error.code();
    }
    return 0;
}

const std::string kTwoAnswers = BankFixture::AnswerListFile({"one", "two"});

TEST(Descramble, StoredAndPlainBytes)
{
    struct Row {
        const char *name;
        std::string stored;
        std::int32_t shift;
        std::string plain;
    };
    // At shift 0 a plain byte and its stored byte add up to 287 (97 + 190 for "a"); the shift is
    // then added within the 224 values from 32 to 255. For "a" at shift 300, 190 + 300 = 490, less
    // 2 * 224 is 42, or 0x2A. The last row takes its stored bytes from Scramble itself, so it
    // proves only the round trip.
    const Row rows[] = {
        {"abc at shift 0", "\xBE\xBD\xBC", 0, "abc"},
        {"answer 2 at shift 1", "\xEE", 1, "2"},
        {"a at shift 300", "\x2A", 300, "a"},
        {"blank at shift 0", "\xFF", 0, " "},
        {"byte 255 at shift 0", "\x20", 0, "\xFF"},
        {"empty line", "", 5, ""},
        {"large shift wraps many times", TTest::Scramble("Жё", 2000001), 2000001, "Жё"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(TTest::Descramble(row.stored, row.shift), row.plain) << row.name;
        EXPECT_EQ(TTest::Scramble(row.plain, row.shift), row.stored) << row.name;
    }
}

TEST(Descramble, EveryPlainByteRoundTripsAtEveryShift)
{
    std::string plain;
    for (int b = 32; b < 256; ++b)
        plain += static_cast<char>(b);
    // 500 shifts run through the cycle of 224 more than twice. Stored bytes must stay at 32 or
    // above, or a scrambled line could contain a CR or Ctrl-Z and break up the file.
    for (std::int32_t shift = 0; shift < 500; ++shift) {
        const std::string stored = TTest::Scramble(plain, shift);
        for (char c : stored)
            ASSERT_GE(static_cast<unsigned char>(c), 32);
        ASSERT_EQ(TTest::Descramble(stored, shift), plain) << shift;
    }
}

TEST(AnswerNumber, LineConversions)
{
    // A malformed answer line isn't refused as a malformed count is: "12,5" gives 12 and "x3"
    // gives 0. The minus is kept for "-2" but lost for "-2x", which gives 2.
    const std::pair<const char *, std::int32_t> rows[] = {
        {"3", 3},   {" 3", 3}, {"+3", 3}, {"3 ", 3},   {"-2", -2},
        {"-2x", 2}, {"x3", 0}, {"", 0},   {"$0A", 10}, {"12,5", 12},
    };
    for (const auto &[line, number] : rows)
        EXPECT_EQ(TTest::AnswerNumberFromLine(line), number) << '"' << line << '"';
}

TEST(TTestCreate, CountsMayStandAnywhere)
{
    const char *countLines[] = {
        "1 0 0 0 0 1",
        "1\r\n0\r\n0\r\n0\r\n0\r\n1",
        "1 0 0 0 0 1 and some words",
        "\t1  0 0\r\n 0 0 $1 ;comment",
    };
    BankFixture bank = BankFixture::Numbered({1, 0, 0, 0, 0, 1});
    for (const char *counts : countLines) {
        // The counts may spread over several lines and use hex; what follows the sixth on its line
        // is skipped, so in every variant the questions start on the next line.
        bank.countsLine = counts;
        auto loaded = Load(bank.QuestionFile(), kTwoAnswers);
        const TTest &test = *loaded->test;
        EXPECT_EQ(test.totalCount(), 2) << counts;
        EXPECT_EQ(test.questionText(0), "Q0") << counts;
        EXPECT_EQ(test.questionText(1), "Q1") << counts;
        EXPECT_EQ(test.questionAnswer(1), 2) << counts;
    }
}

TEST(TTestCreate, BadCountsFailAfterAllSixAreRead)
{
    struct Row {
        const char *name;
        std::string questions;
        std::string answers;
    };
    const Row rows[] = {
        {"comma after a count", "12, 0 0 0 0 0\r\n", kTwoAnswers},
        {"bad last count", "0 0 0 0 0 x\r\n", kTwoAnswers},
        {"negative count", "0 0 -1 0 0 0\r\n", kTwoAnswers},
        {"bad answer-list count", "0 0 0 0 0 0\r\n", "2x\r\na\r\nb\r\n"},
        {"negative answer-list count", "0 0 0 0 0 0\r\n", "-1\r\n"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ErrorCodeOf(row.questions, row.answers), 106) << row.name;
}

TEST(TTestCreate, MissingFilesAreFileNotFound)
{
    TempDir dir;
    ScriptedRandom random;
    const std::string questions = dir.Write("q.txt", "0 0 0 0 0 0\r\n");
    const std::string answers = dir.Write("a.txt", kTwoAnswers);
    for (const auto &[q, a] :
         {std::pair{dir.File("none.txt"), answers}, std::pair{questions, dir.File("none.txt")}}) {
        try {
            TTest test(q, a, random);
            ADD_FAILURE() << "loaded without " << q << " " << a;
        } catch (const InOutError &error) {
            EXPECT_EQ(error.code(), 2);
            EXPECT_EQ(error.message(), "File not found");
            // One file of each pair exists, so this shows that the error names the one that
            // doesn't.
            EXPECT_EQ(error.path(), dir.File("none.txt"));
        }
    }
}

// Counts are believed only as far as the file holds them: a bank or an answer list that ends
// before its counts do is refused, naming the file, the promised and the found number; so is an
// answer list without entries. Nothing is sized by the counts before that.
TEST(TTestCreate, FilesThatHoldLessThanTheirCountsAreRefused)
{
    const std::string oneAndAHalf = "0 0 3 0 0 0\r\n" + TTest::Scramble("first", 0) + "\r\n" +
                                    TTest::Scramble("4", 1) + "\r\n" + TTest::Scramble("second", 2);
    const std::string oneQuestion =
        "0 0 1 0 0 0\r\n" + TTest::Scramble("first", 0) + "\r\n" + TTest::Scramble("1", 1) + "\r\n";
    struct Row {
        const char *name;
        std::string questions;
        std::string answers;
        const char *file; // the file named
        std::string problem;
    };
    // A question counts as found once its text line is there: the half question lacks its answer,
    // yet 2 of 3 are found. Five counts of 400000000 add up to 2000000000, which still fits 32
    // bits. "one\x1Atwo" yields one entry, because the mark ends the list. An answer list of no
    // bytes gets the same message as a count of 0.
    const Row rows[] = {
        {"bank ends after one and a half questions", oneAndAHalf, kTwoAnswers, "q.txt",
         "В файле вопросов заявлено вопросов: 3, а найдено: 2"},
        {"bank of 2000000000 questions holds none",
         "400000000 400000000 400000000 400000000 400000000 0\r\n", kTwoAnswers, "q.txt",
         "В файле вопросов заявлено вопросов: 2000000000, а найдено: 0"},
        {"answer list ends early", oneQuestion, "5\r\nonly\r\n", "a.txt",
         "В списке ответов заявлено строк: 5, а найдено: 1"},
        {"answer list of 2147483647 holds one", oneQuestion, "2147483647\r\nonly", "a.txt",
         "В списке ответов заявлено строк: 2147483647, а найдено: 1"},
        {"answer list cut by Ctrl-Z", oneQuestion, "2\r\none\x1Atwo\r\n", "a.txt",
         "В списке ответов заявлено строк: 2, а найдено: 1"},
        {"empty answer list", oneQuestion, "0\r\n", "a.txt",
         "Список ответов пуст: в нём нет ни одного варианта ответа"},
        {"answer list with nothing at all", oneQuestion, "", "a.txt",
         "Список ответов пуст: в нём нет ни одного варианта ответа"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        ScriptedRandom random;
        const std::string q = dir.Write("q.txt", row.questions);
        const std::string a = dir.Write("a.txt", row.answers);
        try {
            TTest test(q, a, random);
            ADD_FAILURE() << "loaded";
        } catch (const FileContentError &error) {
            EXPECT_EQ(error.problem(), row.problem);
            EXPECT_EQ(error.path(), dir.File(row.file));
            EXPECT_EQ(std::string(error.what()), row.problem + "\n" + dir.File(row.file));
        }
    }
}

TEST(TTestCreate, LineContents)
{
    BankFixture bank;
    const std::string longText(70000, 'w');
    // Text bytes come back as they are, trailing blanks and non-ASCII included; an answer that is
    // no number becomes 0 and doesn't stop the loading.
    bank.sections[0] = {{longText, "1"}, {"a&b  ", " 2"}, {"\xC0\xE1\xE2", "x3"}};
    // Ctrl-Z in the answer list ends it; entries keep their blanks.
    const std::string answers = std::string("3\r\n  left\r\nright  \r\nthree\x1Alost\r\nfour\r\n");
    auto loaded = Load(bank.QuestionFile(), answers);
    const TTest &test = *loaded->test;
    EXPECT_EQ(test.questionText(0), longText);
    EXPECT_EQ(test.questionText(1), "a&b  ");
    EXPECT_EQ(test.questionAnswer(1), 2);
    EXPECT_EQ(test.questionText(2), "\xC0\xE1\xE2");
    EXPECT_EQ(test.questionAnswer(2), 0);
    RecordingList list;
    test.FillAnswerList(list);
    EXPECT_EQ(list.items, (std::vector<std::string>{"  left", "right  ", "three"}));
}

TEST(TTestCreate, ControlBytesInsideAStoredLine)
{
    // A lone LF and a Ctrl-Z inside question lines: the LF is a byte of the line, the Ctrl-Z
    // ends the file there.
    std::string file = "0 0 2 0 0 0\r\n" + TTest::Scramble("ab", 0) + "\ncd\r\n" +
                       TTest::Scramble("1", 1) + "\r\n" + TTest::Scramble("xy", 2) + "\x1A" +
                       "\r\n";
    auto loaded = Load(file, kTwoAnswers);
    const TTest &test = *loaded->test;
    EXPECT_EQ(test.questionText(0),
              "ab" + TTest::Descramble("\ncd", 0)); // the LF and what follows, descrambled
    EXPECT_EQ(test.questionAnswer(0), 1);
    EXPECT_EQ(test.questionText(1), "xy");
    // The file ended before this question's answer line, so the answer is 0, but its text was
    // there and the question counts.
    EXPECT_EQ(test.questionAnswer(1), 0);
}

TEST(TTestCreate, EmptyBank)
{
    auto loaded = Load("0 0 0 0 0 0\r\n", kTwoAnswers);
    const TTest &test = *loaded->test;
    // A bank without questions loads, unlike an empty answer list.
    EXPECT_EQ(test.totalCount(), 0);
    for (int pool = 1; pool <= 6; ++pool)
        EXPECT_EQ(test.poolSize(pool), 0);
    RecordingList list;
    test.FillAnswerList(list);
    EXPECT_EQ(list.items, (std::vector<std::string>{"one", "two"}));
}

} // namespace
} // namespace tavelin
