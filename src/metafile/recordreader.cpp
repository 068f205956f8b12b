#include "recordreader.h"

#include "metafileerror.h"

#include <cstring>
#include <limits>

namespace tavelin {

bool RecordReader::Has(std::size_t offset, std::size_t count) const
{
    return offset <= size() && count <= size() - offset;
}

void RecordReader::Require(std::size_t offset, std::size_t count, std::size_t itemSize) const
{
    if (itemSize != 0 && count > std::numeric_limits<std::size_t>::max() / itemSize) {
        Fail("a count too large for the record");
    }
    if (!Has(offset, count * itemSize)) {
        Fail("data that runs past the end of the record");
    }
}

void RecordReader::Fail(const std::string &problem) const
{
    throw MetafileError::Damaged(m_what + " at byte " + std::to_string(m_fileOffset) + " has " +
                                 problem);
}

std::uint8_t RecordReader::U8(std::size_t offset) const
{
    Require(offset, 1, 1);
    return static_cast<std::uint8_t>(m_bytes[offset]);
}

std::uint16_t RecordReader::U16(std::size_t offset) const
{
    Require(offset, 2, 1);
    const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.data()) + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t RecordReader::U32(std::size_t offset) const
{
    Require(offset, 4, 1);
    const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.data()) + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float RecordReader::F32(std::size_t offset) const
{
    const std::uint32_t bits = U32(offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArrayView RecordReader::Bytes(std::size_t offset, std::size_t count) const
{
    Require(offset, count, 1);
    return m_bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(count));
}

RecordReader RecordReader::Sub(std::size_t offset, std::size_t count) const
{
    return RecordReader(Bytes(offset, count), m_fileOffset, m_what);
}

} // namespace tavelin
