/*
 * Checks text lookup, plural choice and placeholder filling against the tests' Russian catalogue.
 * The Format cases at the end take their texts directly and look up no translation, so they use no
 * fixture.
 */
#include "translation.h"
#include "languagescope.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelin::i18n {
namespace {

class Translation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseLanguage("ru", TEST_LOCALEDIR); }
};

TEST_F(Translation, RussianPluralFormsFollowTheNumber)
{
    // The last two digits decide, not the size of the number: 21 and 101 take the form of 1, but
    // 11 and 111 take that of 5.
    const struct {
        unsigned long long n;
        const char *expected;
    } cases[] = {
        {0, "0 вопросов"},     {1, "1 вопрос"},       {2, "2 вопроса"},
        {4, "4 вопроса"},      {5, "5 вопросов"},     {11, "11 вопросов"},
        {12, "12 вопросов"},   {14, "14 вопросов"},   {21, "21 вопрос"},
        {22, "22 вопроса"},    {25, "25 вопросов"},   {101, "101 вопрос"},
        {111, "111 вопросов"}, {112, "112 вопросов"}, {1000001, "1000001 вопрос"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trn("%n question", "%n questions", c.n), c.expected) << c.n;
}

TEST_F(Translation, TextWithoutTranslationStaysAsWritten)
{
    EXPECT_STREQ(Tr("no such text in the catalogue"), "no such text in the catalogue");
    // Without a translation the English rule applies: the first form for 1, the second otherwise.
    EXPECT_EQ(Trn("%n apple", "%n apples", 1), "1 apple");
    EXPECT_EQ(Trn("%n apple", "%n apples", 3), "3 apples");
}

TEST_F(Translation, TranslationMayReorderThePlaceholders)
{
    EXPECT_EQ(Format(Tr("%1 cannot be read: %2"), "bank.txt", "File not found"),
              "File not found — вот почему не читается bank.txt");
}

TEST(Format, ReplacesPlaceholdersOnce)
{
    // In "%%1" the first "%" has no digit after it and stays; then "%1" is replaced.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"%1 and %2", "a%2 and 42"},       // an argument's own placeholder stays
        {"%2, %1, %2", "42, a%2, 42"},     // any order, any number of times
        {"10.00% of %1", "10.00% of a%2"}, // a "%" before a non-digit is kept
        {"%3 has no argument", "%3 has no argument"},
        {"ends with %", "ends with %"},
        {"%%1", "%a%2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(c.text, "a%2", 42), c.expected) << c.text;
    // The number is 2^64 - 1, which would print as -1 if it passed through a signed 64-bit type.
    EXPECT_EQ(Format("%1 of %2", std::string("7"), 18446744073709551615ull),
              "7 of 18446744073709551615");
}

} // namespace
} // namespace tavelin::i18n
