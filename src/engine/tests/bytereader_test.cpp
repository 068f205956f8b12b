/*
 * Reads small fixed buffers through ByteReader and checks the value, the bounds and the failure
 * state after each step. Two tables drive parameterised tests, one for single reads by width and
 * one for spans of bytes, while the plain tests chain several calls on one cursor. The reader
 * gives access to the bytes; the position and the first failure live in the cursor passed to each
 * call, so the order of calls on a cursor matters.
 */
#include "bytereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tavelin {
namespace {

// Offsets near this value overflow once a width is added: kMax + 2 is 1, which a check of the form
// offset + size <= length would let through.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// One read of one width from a small buffer.
enum class Width { U8, I8, U16, I16, U32, I32 };

// `name` becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores, as GoogleTest requires.
struct ReadCase {
    const char *name;
    std::string bytes;
    std::size_t offset;
    Width width;
    // Sixty-four bits wide and signed, so one column holds both 0xFFFE8001 from U32 and the
    // smallest I32.
    std::int64_t value; // what the read returns: 0 when it does not fit
    bool fits;
    std::size_t offsetAfter; // unchanged when it does not fit
};

std::int64_t Read(const ByteReader &reader, ByteReader::Cursor &cursor, Width width)
{
    switch (width) {
    case Width::U8:
        return reader.U8(cursor);
    case Width::I8:
        return reader.I8(cursor);
    case Width::U16:
        return reader.U16(cursor);
    case Width::I16:
        return reader.I16(cursor);
    case Width::U32:
        return reader.U32(cursor);
    case Width::I32:
        return reader.I32(cursor);
    }
    // Reached only by a value outside the enumeration. No row expects -1, so such a row would
    // fail.
    return -1;
}

class ByteReaderRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ByteReaderRead, ReadsLittleEndianOrFailsWithoutMoving)
{
    const ReadCase &c = GetParam();
    const ByteReader reader(c.bytes);
    ByteReader::Cursor cursor(c.offset);
    EXPECT_EQ(Read(reader, cursor, c.width), c.value);
    EXPECT_EQ(cursor.ok(), c.fits);
    EXPECT_EQ(cursor.offset(), c.offsetAfter);
    if (!c.fits) {
        // The failure is placed at the start of the read, not at the missing byte: a U16 at 3
        // lacks byte 4, yet failedAt() is 3.
        EXPECT_EQ(cursor.failedAt(), c.offset);
    }
}

// Low byte first, bytes 0 and 1 give 0x8001 and bytes 2 and 3 give 0xFFFE, or -2 when signed. All
// four give 0xFFFE8001, which is -98303 as an I32.
const std::string kFour("\x01\x80\xFE\xFF", 4);

// In the wrapping rows the sum comes out small: kMax - 2 plus 4 is 1, and kMax - 1 plus 2 is 0.
// Both would look like ends inside the four bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteReaderRead,
    testing::Values(
        // Values and signs at every width.
        ReadCase{"U8", kFour, 1, Width::U8, 0x80, true, 2},
        ReadCase{"I8Negative", kFour, 1, Width::I8, -128, true, 2},
        ReadCase{"I8Positive", kFour, 0, Width::I8, 1, true, 1},
        ReadCase{"U16LowByteFirst", kFour, 0, Width::U16, 0x8001, true, 2},
        ReadCase{"I16Negative", kFour, 2, Width::I16, -2, true, 4},
        ReadCase{"I16Positive", std::string("\xFF\x7F", 2), 0, Width::I16, 0x7FFF, true, 2},
        ReadCase{"U32", kFour, 0, Width::U32, 0xFFFE8001, true, 4},
        ReadCase{"I32Negative", kFour, 0, Width::I32, -98303, true, 4},
        ReadCase{"I32Smallest", std::string("\0\0\0\x80", 4), 0, Width::I32,
                 std::numeric_limits<std::int32_t>::min(), true, 4},
        // The last bytes that fit, and one byte more.
        ReadCase{"U8LastByte", kFour, 3, Width::U8, 0xFF, true, 4},
        ReadCase{"U8AtEnd", kFour, 4, Width::U8, 0, false, 4},
        ReadCase{"U16HalfPastEnd", kFour, 3, Width::U16, 0, false, 3},
        ReadCase{"U32OneShort", kFour, 1, Width::U32, 0, false, 1},
        ReadCase{"I32OneShort", kFour, 1, Width::I32, 0, false, 1},
        ReadCase{"U8Empty", std::string(), 0, Width::U8, 0, false, 0},
        ReadCase{"OffsetFarPastEnd", kFour, 100, Width::U16, 0, false, 100},
        // Offsets where offset + size wraps round to a small number.
        ReadCase{"U8AtSizeMax", kFour, kMax, Width::U8, 0, false, kMax},
        ReadCase{"U16AtSizeMax", kFour, kMax, Width::U16, 0, false, kMax},
        ReadCase{"U32NearSizeMax", kFour, kMax - 2, Width::U32, 0, false, kMax - 2},
        ReadCase{"I16NearSizeMax", kFour, kMax - 1, Width::I16, 0, false, kMax - 1}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(ByteReader, KeepsTheFirstFailure)
{
    const ByteReader reader(kFour);
    ByteReader::Cursor cursor;
    EXPECT_EQ(reader.U16(cursor), 0x8001);
    EXPECT_EQ(reader.U32(cursor), 0u); // two bytes left: fails at 2
    EXPECT_EQ(reader.U8(cursor), 0);   // would fit, but the cursor has failed
    // Seek still moves a failed cursor. That is why the end of the test finds offset 0 beside a
    // failure recorded at 2.
    cursor.Seek(0);
    EXPECT_EQ(reader.U16(cursor), 0); // a seek does not clear the failure
    // Skip must do nothing on a failed cursor, or the last offset would be 1.
    reader.Skip(cursor, 1);
    EXPECT_TRUE(reader.Bytes(cursor, 1).empty());
    EXPECT_FALSE(cursor.ok());
    EXPECT_FALSE(cursor);
    EXPECT_EQ(cursor.failedAt(), 2u);
    EXPECT_EQ(cursor.offset(), 0u);
}

TEST(ByteReader, CursorsFailApart)
{
    const ByteReader reader(kFour);
    // One byte is left from here, so the U32 fails. The second cursor then reads all four bytes
    // through the same reader.
    ByteReader::Cursor failed(3);
    ByteReader::Cursor whole;
    reader.U32(failed);
    EXPECT_EQ(reader.U32(whole), 0xFFFE8001u);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(whole);
}

struct SpanCase {
    const char *name;
    std::size_t offset;
    std::size_t count;
    bool fits;
};

class ByteReaderSpan : public testing::TestWithParam<SpanCase> {};

// Bytes and Skip take a count from the file itself, so both must refuse a count whose end
// overflows.
TEST_P(ByteReaderSpan, BytesAndSkipCheckTheWholeCount)
{
    const SpanCase &c = GetParam();
    const ByteReader reader(kFour);
    // Bytes and Skip each get a cursor of their own, since a successful call moves the one it is
    // given.
    ByteReader::Cursor forBytes(c.offset);
    const auto bytes = reader.Bytes(forBytes, c.count);
    ByteReader::Cursor forSkip(c.offset);
    reader.Skip(forSkip, c.count);
    EXPECT_EQ(forBytes.ok(), c.fits);
    EXPECT_EQ(forSkip.ok(), c.fits);
    EXPECT_EQ(reader.Has(c.offset, c.count), c.fits);
    if (c.fits) {
        ASSERT_EQ(bytes.size(), c.count);
        // The same address means Bytes hands out a view into the reader's buffer and not a copy,
        // so the view must not outlive that buffer.
        EXPECT_EQ(bytes.data(), reader.data() + c.offset);
        EXPECT_EQ(forSkip.offset(), c.offset + c.count);
    } else {
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(forSkip.offset(), c.offset);
    }
}

// An empty span still needs an offset within the buffer: 4 is the end and fits, 5 does not. In the
// wrapping rows 1 + kMax is 0 and kMax + 2 is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteReaderSpan,
    testing::Values(SpanCase{"All", 0, 4, true}, SpanCase{"NoneAtEnd", 4, 0, true},
                    SpanCase{"Tail", 2, 2, true}, SpanCase{"OneTooMany", 2, 3, false},
                    SpanCase{"NoneFarPastEnd", 5, 0, false},
                    SpanCase{"CountWrapsRound", 1, kMax, false},
                    SpanCase{"OffsetAndCountWrapRound", kMax, 2, false}),
    [](const testing::TestParamInfo<SpanCase> &info) { return std::string(info.param.name); });

TEST(ByteReader, NothingFromNothingFits)
{
    const ByteReader reader;
    ByteReader::Cursor cursor;
    // A refused span is empty too, so only the cursor shows that this one succeeded.
    EXPECT_TRUE(reader.Bytes(cursor, 0).empty());
    EXPECT_TRUE(cursor);
}

TEST(ByteReader, HasItemsRefusesACountWhoseBytesOverflow)
{
    const ByteReader reader(kFour);
    EXPECT_TRUE(reader.HasItems(0, 2, 2));
    EXPECT_FALSE(reader.HasItems(0, 3, 2));
    // Five items of no size take 0 bytes, which fits even at the end. A check that divides by the
    // item size has to handle zero apart.
    EXPECT_TRUE(reader.HasItems(4, 5, 0));
    // 2^63 items of 2 bytes wrap round to 0 bytes.
    EXPECT_FALSE(reader.HasItems(0, kMax / 2 + 1, 2));
    EXPECT_FALSE(reader.HasItems(0, kMax, 4));
}

TEST(ByteReader, ReadsSinglePrecisionNumbers)
{
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // the string. The words are 0x3FC00000, or 1.5, and 0xC1200000, or -10.
    const std::string bytes("\x00\x00\xC0\x3F\x00\x00\x20\xC1", 8);
    const ByteReader reader(bytes);
    ByteReader::Cursor cursor;
    EXPECT_EQ(reader.F32(cursor), 1.5f);
    EXPECT_EQ(reader.F32(cursor), -10.0f);
    // Nothing is left at offset 8. The 0.0 could be a real value, so the cursor has to be asked.
    EXPECT_EQ(reader.F32(cursor), 0.0f);
    EXPECT_FALSE(cursor);
}

} // namespace
} // namespace tavelin
