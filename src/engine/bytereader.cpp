/*
 * Reads little-endian values from memory the caller owns. Every read goes through Take, which
 * checks the range with Has, hands back a pointer into that memory and moves the cursor on. The
 * bytes are not copied, so they must outlive the reader and any span that Bytes returns.
 */
#include "bytereader.h"

#include <bit>
#include <limits>

namespace tavelin {

bool ByteReader::HasItems(std::size_t offset, std::size_t count, std::size_t itemSize) const
{
    // Dividing avoids a product that wraps: with a 64-bit size_t, 2^61 items of 8 bytes multiply
    // to 0, which Has would accept. Size 0 is tested first because it cannot be a divisor.
    if (itemSize != 0 && count > std::numeric_limits<std::size_t>::max() / itemSize) {
        return false;
    }
    return Has(offset, count * itemSize);
}

bool ByteReader::Take(Cursor &cursor, std::size_t count, const std::uint8_t *&at) const
{
    // Tested before the range, so a Seek back to a valid place does not revive the cursor or
    // overwrite m_failedAt.
    if (cursor.m_failed) {
        return false;
    }
    if (!Has(cursor.m_offset, count)) {
        cursor.m_failed = true;
        cursor.m_failedAt = cursor.m_offset;
        return false;
    }
    at = m_data + cursor.m_offset;
    cursor.m_offset += count;
    return true;
}

std::uint8_t ByteReader::U8(Cursor &cursor) const
{
    const std::uint8_t *p = nullptr;
    return Take(cursor, 1, p) ? p[0] : 0;
}

std::uint16_t ByteReader::U16(Cursor &cursor) const
{
    const std::uint8_t *p = nullptr;
    return Take(cursor, 2, p) ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t ByteReader::U32(Cursor &cursor) const
{
    const std::uint8_t *p = nullptr;
    if (!Take(cursor, 4, p)) {
        return 0;
    }
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // be shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678 on any host.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float ByteReader::F32(Cursor &cursor) const
{
    return std::bit_cast<float>(U32(cursor));
}

std::span<const std::uint8_t> ByteReader::Bytes(Cursor &cursor, std::size_t count) const
{
    const std::uint8_t *p = nullptr;
    return Take(cursor, count, p) ? std::span<const std::uint8_t>(p, count)
                                  : std::span<const std::uint8_t>();
}

void ByteReader::Skip(Cursor &cursor, std::size_t count) const
{
    const std::uint8_t *p = nullptr;
    Take(cursor, count, p);
}

} // namespace tavelin
