/*
 * Checks the conversion between Windows-1251 and UTF-8 both ways, and what is reported about text
 * that cannot be converted.
 */
#include "cp1251.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(Cp1251, EveryByteSurvivesARoundTripThroughUtf8)
{
    std::string all;
    // An int counter, because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
}

TEST(Cp1251, KnownLetters)
{
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8\xB9"), "Ая\u0401\u0451\u2116");
    EXPECT_EQ(Utf8ToCp1251("Ёё№ €"), std::string("\xA8\xB8\xB9\x20\x88"));
}

TEST(Cp1251, ReportsWhatItCannotHold)
{
    Utf8Failure failure;
    EXPECT_FALSE(Utf8ToCp1251("ab\u4E2D", &failure));
    // Offsets count bytes of the UTF-8 input: "ab" takes 0 and 1.
    EXPECT_EQ(failure.offset, 2u);
    EXPECT_FALSE(failure.invalidUtf8);
    EXPECT_EQ(failure.codePoint, U'\u4E2D');

    EXPECT_FALSE(Utf8ToCp1251("a\xC3", &failure));
    // 0xC3 opens a two-byte sequence that the text ends without completing.
    EXPECT_EQ(failure.offset, 1u);
    EXPECT_TRUE(failure.invalidUtf8);
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // a lone surrogate
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));     // an overlong zero
}

} // namespace
} // namespace tavelin
