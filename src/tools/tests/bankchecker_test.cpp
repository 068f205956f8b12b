/*
 * Tests the checking of a question file and an answer list in two stages: Check reads both into a
 * BankReport or throws ToolError for files that cannot be used, and Print turns the report into
 * text and an exit code. Most tests examine the report's fields first and then the text, so a
 * failure shows which stage went wrong. One report can be printed repeatedly with different test
 * lengths. The final test goes through the check command instead, where refusals and reports reach
 * different streams.
 */
#include "bankchecker.h"
#include "bankfixture.h"
#include "cp1251.h"
#include "languagescope.h"
#include "tempdir.h"
#include "toolerror.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

// Seven distinct, non-empty entries, so the list adds no findings of its own and answer numbers 1
// to 7 are in range.
const std::vector<std::string> kSevenAnswers = {"a", "b", "c", "d", "e", "f", "g"};

// The file names are fixed, so a second call with the same directory replaces both files; a test
// that needs two reports can reuse its directory. A ToolError from Check passes through to the
// caller.
BankReport CheckFiles(const TempDir &dir, const std::string &questionFile,
                      const std::string &answerList)
{
    return BankChecker::Check(dir.Write("q.txt", questionFile), dir.Write("a.txt", answerList));
}

// The count is the length of the test to judge, and nullopt leaves that question out. The exit
// code is overwritten on each call; tests that check it set it to a different value beforehand, so
// a Print that returned the wrong code could not pass by chance.
std::string Printed(const BankReport &report, std::optional<std::int32_t> count, ExitCode &code)
{
    std::ostringstream out;
    code = BankChecker::Print(report, count, out);
    return out.str();
}

// The sizes 2 to 7 add up to 27. Class band 6-7 has one tier over sections 1 to 3, 2 + 3 + 4 = 9.
// Band 8-9 has section 1 with 2 and sections 2 to 5 with 3 + 4 + 5 + 6 = 18. Band 10-11 has 2,
// then 3 + 5 = 8 from sections 2 and 4, then 4 + 6 + 7 = 17 from sections 3, 5 and 6.
TEST(BankChecker, FiguresOfTheTwoToSevenBank)
{
    TempDir dir;
    const BankReport report =
        CheckFiles(dir, BankFixture::Numbered({2, 3, 4, 5, 6, 7}).QuestionFile(),
                   BankFixture::AnswerListFile(kSevenAnswers));

    EXPECT_EQ(report.sectionCounts, (std::array<std::int32_t, 6>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(report.totalCount, 27);
    EXPECT_EQ(report.questionsInFile, 27);
    EXPECT_EQ(report.answerListCount, 7);
    // Expected figures for one class band. The arrays have room for three tiers; the places a band
    // does not use must be 0.
    struct Band {
        const char *name;
        int tiers;
        std::array<int, 3> pool;
        std::array<std::int32_t, 3> size;
        std::int32_t largest;
    };
    // The largest test equals the band's smallest tier: 2 of 2 and 18, and 2 of 2, 8 and 17.
    // Questions in the bigger tiers do not make up for a small one.
    const Band bands[] = {
        {"6-7", 1, {1, 0, 0}, {9, 0, 0}, 9},
        {"8-9", 2, {3, 2, 0}, {2, 18, 0}, 2},
        {"10-11", 3, {6, 5, 4}, {2, 8, 17}, 2},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const ClassBandFigures &got = report.bands[i];
        EXPECT_EQ(got.band, bands[i].name);
        EXPECT_EQ(got.tiers, bands[i].tiers) << got.band;
        EXPECT_EQ(got.pool, bands[i].pool) << got.band;
        EXPECT_EQ(got.tierSize, bands[i].size) << got.band;
        EXPECT_EQ(got.largestTest, bands[i].largest) << got.band;
    }
    EXPECT_TRUE(report.emptyTexts.empty());
    EXPECT_TRUE(report.answersOutside.empty());
    EXPECT_TRUE(report.emptyAnswers.empty());
    EXPECT_TRUE(report.duplicates.empty());

    // Starts at a value other than the Fine expected next, so the check depends on what Print
    // returns.
    ExitCode code = ExitCode::Unusable;
    std::string text = Printed(report, std::nullopt, code);
    EXPECT_EQ(code, ExitCode::Fine) << text;
    EXPECT_NE(text.find("No problems found."), std::string::npos) << text;

    // Two is the longest test that all three bands can serve.
    text = Printed(report, 2, code);
    EXPECT_EQ(code, ExitCode::Fine) << text;
    EXPECT_NE(text.find("A test of 2 questions: every class band can serve it"), std::string::npos)
        << text;

    // One more question is too many for two of the bands, and each such band counts as a problem
    // of its own, hence 2 problems from one requested length.
    text = Printed(report, 3, code);
    EXPECT_EQ(code, ExitCode::Problems);
    EXPECT_NE(text.find("too long for class band 8-9 (largest test 2), 10-11 (largest test 2)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2 problems found."), std::string::npos) << text;

    // Ten also exceeds the 9 of band 6-7, so the message now starts with that band and names each
    // with its own limit.
    text = Printed(report, 10, code);
    EXPECT_NE(text.find("too long for class band 6-7 (largest test 9), 8-9"), std::string::npos)
        << text;
}

TEST(BankChecker, PrintsWhichSectionsEachTierDrawsOn)
{
    // Section sizes whose sums are all different, so each pool size names its sections.
    TempDir dir;
    // Each size is a power of two, so a pool size can be taken apart in one way only: 30 is 2 + 4
    // + 8 + 16, sections 2 to 5, and 52 is 4 + 16 + 32, sections 3, 5 and 6. A tier drawing on a
    // wrong section would change its total. The sizes of 1 also bring out the singular "1 question
    // (section 1)".
    const BankReport report =
        CheckFiles(dir, BankFixture::Numbered({1, 2, 4, 8, 16, 32}).QuestionFile(),
                   BankFixture::AnswerListFile(kSevenAnswers));
    ExitCode code = ExitCode::Unusable;
    const std::string text = Printed(report, std::nullopt, code);
    EXPECT_EQ(code, ExitCode::Fine);
    EXPECT_NE(text.find("Sections 1 to 6: 1 2 4 8 16 32 (63 questions)\n"
                        "Answer list: 7 entries\n"
                        "Class band 6-7: largest test 7 questions\n"
                        "  tier 1 draws from 7 questions (sections 1, 2, 3)\n"
                        "Class band 8-9: largest test 1 question\n"
                        "  tier 1 draws from 1 question (section 1)\n"
                        "  tier 2 draws from 30 questions (sections 2, 3, 4, 5)\n"
                        "Class band 10-11: largest test 1 question\n"
                        "  tier 1 draws from 1 question (section 1)\n"
                        "  tier 2 draws from 10 questions (sections 2, 4)\n"
                        "  tier 3 draws from 52 questions (sections 3, 5, 6)\n"),
              std::string::npos)
        << text;
}

// The report numbers questions from 0 across the whole file, so section 1 holds 0 to 3 and section
// 3 holds 4 to 7, section 2 being empty. The printed text counts from 1: ordinal 4 appears there
// as question 5. Answer-list entries count from 1 in both.
TEST(BankChecker, FindsEmptyTextsOutsideAnswersAndDuplicates)
{
    BankFixture bank;
    bank.sections[0] = {{"Same", "1"}, {"", "2"}, {"   ", "3"}, {"Q", "0"}};
    bank.sections[2] = {{"Same", "8"}, {"Other", "x"}, {"Other", "7"}, {"Same", "-1"}};
    TempDir dir;
    const BankReport report = CheckFiles(
        dir, bank.QuestionFile(), BankFixture::AnswerListFile({"a", "", "c", " ", "e", "f", "g"}));

    using Pair = std::pair<std::int32_t, std::int32_t>;
    // A text of spaces alone counts as empty, like the one with no characters.
    EXPECT_EQ(report.emptyTexts, (std::vector<std::int32_t>{1, 2}));
    // The valid range is 1 to 7. The answer "x" is not a number and is reported as 0, the same as
    // a written 0.
    EXPECT_EQ(report.answersOutside, (std::vector<Pair>{{3, 0}, {4, 8}, {5, 0}, {7, -1}}));
    EXPECT_EQ(report.emptyAnswers, (std::vector<std::int32_t>{2, 4}));
    // Each repeat points to the first question with that text, so ordinal 7 is paired with 0 and
    // not with 4.
    EXPECT_EQ(report.duplicates, (std::vector<Pair>{{4, 0}, {6, 5}, {7, 0}}));

    ExitCode code = ExitCode::Fine;
    const std::string text = Printed(report, std::nullopt, code);
    EXPECT_EQ(code, ExitCode::Problems);
    // The 12 problems are 2 empty texts, 4 answers outside the list, 2 empty entries, 3 repeats
    // and 1 class band that can serve no test. That is band 10-11: its second tier draws on
    // sections 2 and 4, both empty here.
    for (const char *line : {
             "Questions with an empty text: 2\n  question 2 (section 1)\n  question 3 (section "
             "1)\n",
             "Answer numbers outside the answer list (1 to 7): 4\n"
             "  question 4 (section 1): answer 0\n  question 5 (section 3): answer 8\n",
             "Empty answer-list entries: 2\n  entry 2\n  entry 4\n",
             "  question 5 (section 3) repeats question 1 (section 1)\n",
             "  This class band cannot serve any test.\n",
             "12 problems found.",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
    }
}

TEST(BankChecker, LongListsAreCut)
{
    BankFixture bank;
    for (int i = 0; i < 30; ++i)
        bank.sections[0].push_back({"", "1"});
    TempDir dir;
    const BankReport report =
        CheckFiles(dir, bank.QuestionFile(), BankFixture::AnswerListFile(kSevenAnswers));
    // The report keeps all 30; only the printed list is cut.
    EXPECT_EQ(report.emptyTexts.size(), 30u);
    ExitCode code = ExitCode::Fine;
    const std::string text = Printed(report, std::nullopt, code);
    // Printing stops after 20 questions and gives the rest as a number: 30 - 20 = 10.
    EXPECT_NE(text.find("  question 20 (section 1)\n  ... and 10 more\n"), std::string::npos)
        << text;
}

TEST(BankChecker, QuestionFileLongerThanItsCounts)
{
    TempDir dir;
    BankFixture longBank = BankFixture::Numbered({2, 0, 0, 0, 0, 0});
    // Replaces the line of counts but not the questions, so the file promises one and holds two.
    longBank.countsLine = "1 0 0 0 0 0";
    BankReport report = CheckFiles(dir, longBank.QuestionFile() + "\r\n\r\n",
                                   BankFixture::AnswerListFile(kSevenAnswers));
    EXPECT_TRUE(report.textAfterLastQuestion);
    ExitCode code = ExitCode::Fine;
    const std::string text = Printed(report, std::nullopt, code);
    EXPECT_EQ(code, ExitCode::Problems);
    // This search is what proves the finding. With sections 2 to 6 empty, two class bands can
    // serve no test, and that alone would make the exit code Problems.
    EXPECT_NE(text.find("goes on after its last question"), std::string::npos) << text;

    // Blank lines after the last question are nothing to worry about.
    report = CheckFiles(dir, BankFixture::Numbered({1, 0, 0, 0, 0, 0}).QuestionFile() + "\r\n \r\n",
                        BankFixture::AnswerListFile(kSevenAnswers));
    EXPECT_FALSE(report.textAfterLastQuestion);
}

// An empty section 1 hurts only the bands that give it a tier of its own. Band 6-7 pools it with
// sections 2 and 3 and still has 0 + 3 + 3 = 6 questions; the other two bands have a first tier of
// 0, and so no test, whatever their other tiers hold.
TEST(BankChecker, ClassBandsWithoutQuestions)
{
    TempDir dir;
    const BankReport report =
        CheckFiles(dir, BankFixture::Numbered({0, 3, 3, 3, 3, 3}).QuestionFile(),
                   BankFixture::AnswerListFile(kSevenAnswers));
    EXPECT_EQ(report.bands[0].largestTest, 6);
    EXPECT_EQ(report.bands[1].largestTest, 0);
    EXPECT_EQ(report.bands[2].largestTest, 0);
    ExitCode code = ExitCode::Fine;
    const std::string text = Printed(report, std::nullopt, code);
    EXPECT_EQ(code, ExitCode::Problems);
    EXPECT_NE(text.find("Class band 8-9: largest test 0 questions\n"
                        "  tier 1 draws from 0 questions (section 1)\n"
                        "  tier 2 draws from 12 questions (sections 2, 3, 4, 5)\n"
                        "  This class band cannot serve any test.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2 problems found."), std::string::npos) << text;
}

// The report in Russian: each count with its noun in the form Russian gives that number (1, 2 to
// 4, 5 and more; 21 as 1, 63 as 3), the sections as a label, the problems counted at the end.
TEST(BankChecker, ReportsInRussian)
{
    TempDir dir;
    const BankReport report =
        CheckFiles(dir, BankFixture::Numbered({1, 2, 4, 8, 16, 32}).QuestionFile(),
                   BankFixture::AnswerListFile(kSevenAnswers));
    // Set after the report was made, which shows that the language is chosen when Print runs. It
    // stays in force for the refusals further down, where Check itself words the message.
    const i18n::LanguageScope russian("ru");
    ExitCode code = ExitCode::Fine;
    // Compares the complete text, so the order of the lines and the "нет" after each empty finding
    // are fixed too. A length of 21 is above all three limits, 7, 1 and 1, which gives the 3
    // problems.
    EXPECT_EQ(Printed(report, 21, code),
              "Разделы 1–6: 1 2 4 8 16 32 (всего 63 вопроса)\n"
              "Список ответов: 7 ответов\n"
              "Класс 6-7: самый длинный тест — 7 вопросов\n"
              "  уровень 1: 7 вопросов (разделы 1, 2, 3)\n"
              "Класс 8-9: самый длинный тест — 1 вопрос\n"
              "  уровень 1: 1 вопрос (раздел 1)\n"
              "  уровень 2: 30 вопросов (разделы 2, 3, 4, 5)\n"
              "Класс 10-11: самый длинный тест — 1 вопрос\n"
              "  уровень 1: 1 вопрос (раздел 1)\n"
              "  уровень 2: 10 вопросов (разделы 2, 4)\n"
              "  уровень 3: 52 вопроса (разделы 3, 5, 6)\n"
              "Вопросы с пустым текстом: нет\n"
              "Номера ответов за пределами списка ответов (от 1 до 7): нет\n"
              "Пустые ответы в списке ответов: нет\n"
              "Ответы, которые могла исказить электронная таблица: нет\n"
              "Одинаковые тексты вопросов: нет\n"
              "Тест из 21 вопроса слишком длинный для класса 6-7 (не больше 7 вопросов), 8-9 (не "
              "больше 1 вопроса), 10-11 (не больше 1 вопроса)\n"
              "Найдено 3 проблемы.\n");
    EXPECT_EQ(code, ExitCode::Problems);
    // The leading line break ties the sentence to the start of a line, and the summary must follow
    // it directly.
    EXPECT_NE(Printed(report, 1, code)
                  .find("\nТест из 1 вопроса подходит для всех классов\n"
                        "Проблем не найдено.\n"),
              std::string::npos);

    // A refusal names the file, and counts what it promises.
    BankFixture shortBank = BankFixture::Numbered({1, 0, 0, 0, 0, 0});
    shortBank.countsLine = "3 0 0 0 0 0";
    const std::string goodBank = BankFixture::Numbered({1, 1, 1, 1, 1, 1}).QuestionFile();
    // In each row one file is sound, so the refusal can only come from the other. The last list
    // ends its lines with LF alone, which leaves it one line: the count 7 is read, but no entry
    // follows.
    const struct {
        std::string questionFile;
        std::string answerList;
        const char *file; // the file refused
        const char *says; // after its name
    } rows[] = {
        {shortBank.QuestionFile(), BankFixture::AnswerListFile(kSevenAnswers), "q.txt",
         ": заявлено 3 вопроса, а в файле их только 1 — программа не примет такой файл (не "
         "завышены ли числа вопросов в разделах?)"},
        {goodBank, "1\r\n", "a.txt",
         ": заявлен 1 ответ, а в файле их только 0 — программа не примет такой список (не "
         "завышено ли число в первой строке?)"},
        {goodBank, "7\nодин\n", "a.txt",
         ": заявлено 7 ответов, а в файле их только 0 — программа не примет такой список (не "
         "завышено ли число в первой строке?). Его строки заканчиваются одним символом LF, а "
         "программа признаёт концом строки только CR или CR LF, поэтому для неё все эти строки — "
         "одна. Похоже, он сохранён в UTF-8: программа читает Windows-1251 и покажет «один» как "
         "«РѕРґРёРЅ». Сохраните его в кодировке Windows-1251 с концами строк CR LF или сделайте "
         "его из простого списка командой «tavelin-bank answers»."},
    };
    for (const auto &row : rows) {
        const std::string q = dir.Write("q.txt", row.questionFile);
        const std::string a = dir.Write("a.txt", row.answerList);
        // Check must throw; if it returns, the recorded failure names the message that was
        // expected.
        try {
            BankChecker::Check(q, a);
            ADD_FAILURE() << "no error: " << row.says;
        } catch (const ToolError &error) {
            // The whole message has to match, path included, so any change of wording shows up
            // here.
            EXPECT_EQ(error.what(), dir.File(row.file) + row.says);
        }
    }
}

TEST(BankChecker, UnusableFiles)
{
    struct Row {
        const char *name;
        std::string questionFile; // empty: no such file
        std::string answerList;   // empty: no such file
        const char *says;
    };
    const std::string goodBank = BankFixture::Numbered({1, 1, 1, 1, 1, 1}).QuestionFile();
    const std::string goodList = BankFixture::AnswerListFile(kSevenAnswers);
    // A bank with one real question under a line of counts of the caller's choosing; the gap
    // between the two is what each row tests.
    const auto shortBank = [](const char *counts) {
        BankFixture bank = BankFixture::Numbered({1, 0, 0, 0, 0, 0});
        bank.countsLine = counts;
        return bank.QuestionFile();
    };
    // The large counts test that a promise is compared with the file's contents and not cut to 32
    // bits: 2147483647 plus five times 15 is 2147483722, and the message must show that sum in
    // full. A wrapped sum would give a negative or false number. The missing files and malformed
    // counts come first, with a sound partner file beside each.
    const Row rows[] = {
        {"no question file", "", goodList, "q.txt: File not found"},
        {"no answer list", goodBank, "", "a.txt: File not found"},
        {"count followed by a comma", "1, 1 1 1 1 1\r\n", goodList, "not a question file"},
        {"negative count", "1 1 -1 1 1 1\r\n", goodList, "not a question file"},
        {"answer list count not a number", goodBank, "seven\r\na\r\n", "not an answer list"},
        {"negative answer list count", goodBank, "-1\r\n", "not an answer list"},
        // Counts are believed only as far as the file holds them, as in the program.
        {"question file shorter than its counts", shortBank("3 0 0 0 0 0"), goodList,
         "q.txt promises 3 questions but holds only 1: the program refuses it"},
        {"counts far beyond the question file", shortBank("2000000000 0 0 0 0 0"), goodList,
         "q.txt promises 2000000000 questions but holds only 1"},
        {"answer list shorter than its count", goodBank, "2000000000\r\na\r\n",
         "a.txt promises 2000000000 entries but holds only 1: the program refuses it"},
        {"counts past 32 bits together", shortBank("2147483647 15 15 15 15 15"), goodList,
         "q.txt promises 2147483722 questions but holds only 1: the program refuses it"},
        {"answer list count past 32 bits", goodBank, "99999999999\r\na\r\n",
         "a.txt promises 99999999999 entries but holds only 1: the program refuses it"},
        {"empty answer list", goodBank, "0\r\n",
         "a.txt has no entries: the program refuses an empty answer list"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A directory of its own for each row, or a file left by an earlier one would stand in for
        // the file that should be missing.
        TempDir dir;
        // File only gives the path, while Write also creates the file, so an empty string in the
        // row leaves a path with nothing behind it.
        const std::string q =
            row.questionFile.empty() ? dir.File("q.txt") : dir.Write("q.txt", row.questionFile);
        const std::string a =
            row.answerList.empty() ? dir.File("a.txt") : dir.Write("a.txt", row.answerList);
        try {
            BankChecker::Check(q, a);
            ADD_FAILURE() << "no error";
        } catch (const ToolError &error) {
            EXPECT_NE(std::string(error.what()).find(row.says), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace tavelin::tools

namespace tavelin::tools {
namespace {

// Answer lists as an editor on Linux saves them, each with the exact bytes, what `check` says and
// its exit code.
TEST(BankChecker, AnswerListsSavedAsEditorsSaveThem)
{
    // One question in each section gives every class band a test, so the findings can come only
    // from the answer list.
    const std::string bank = BankFixture::Numbered({1, 1, 1, 1, 1, 1}).QuestionFile();
    const std::string saveAs = "  Save it as Windows-1251 with CR LF line ends, or write it from "
                               "a plain list with \"tavelin-bank answers\".\n";
    // LF line ends make the list unusable, code 2, but UTF-8 with CR LF can still be read and
    // gives code 1. The letter "о" is the bytes D0 BE in UTF-8, which Windows-1251 shows as "Рѕ",
    // so "один" turns into eight characters. After the byte order mark the literal is split,
    // because "\xBF7" would be read as one escape. In the row with extra entries three lines
    // follow the last one, and the blank line among them is not counted.
    const struct {
        const char *mistake;
        std::string bytes;
        int code;
        std::vector<std::string> says; // in the report, or in the error when code is 2
    } rows[] = {
        // The program refuses it (one line holds all), and the refusal says why.
        {"UTF-8 with LF",
         "7\nодин\nдва\nc\nd\ne\nf\ng\n",
         2,
         {"promises 7 entries but holds only 0: the program refuses it",
          "Its lines end with LF alone: the program ends a line only at CR or CR LF, so to "
          "it those lines are one.",
          "It looks like UTF-8: the program reads Windows-1251 and would show \"один\" as "
          "\"РѕРґРёРЅ\"."}},
        {"UTF-8 with CR LF",
         "7\r\nодин\r\nдва\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
         1,
         {"The answer list is not saved in the program's form:\n"
          "  It looks like UTF-8: the program reads Windows-1251 and would show \"один\" as "
          "\"РѕРґРёРЅ\".\n" +
          saveAs}},
        {"a UTF-8 byte order mark",
         "\xEF\xBB\xBF"
         "7\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
         2,
         {"it must begin with the number of entries, a whole number of 0 or more. It begins "
          "with a UTF-8 byte order mark (bytes EF BB BF), which the program reads as text "
          "before the count."}},
        {"entries after the count",
         "7\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n\r\ni\r\n",
         1,
         {"2 lines follow the answer list's last entry; the program does not read them (is the "
          "count at its top too small?).\n"}},
        {"Windows-1251 with CR LF",
         *Utf8ToCp1251("7\r\nодин\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n"),
         0,
         {"No problems found.\n"}},
    };
    for (const auto &row : rows) {
        TempDir dir;
        const ToolRun run =
            ToolRun::Bank({"check", dir.Write("q.txt", bank), dir.Write("a.txt", row.bytes)});
        EXPECT_EQ(run.code, row.code) << row.mistake << "\n" << run.out << run.err;
        for (const std::string &says : row.says) {
            // A refusal is looked for in the error stream and a report in the normal output, so a
            // message sent to the wrong stream fails.
            EXPECT_NE((row.code == 2 ? run.err : run.out).find(says), std::string::npos)
                << row.mistake << ": " << says << "\nin\n"
                << run.out << run.err;
        }
    }
}

} // namespace
} // namespace tavelin::tools
