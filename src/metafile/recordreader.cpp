/*
 * Makes reads from a record raise instead of running past its bytes. A field getter goes through
 * Read, which starts a new cursor, reads, and lets Check turn a failed cursor into an exception
 * that names the record and its place in the file. Bytes and Sub return views without copying, so
 * the data must outlive them.
 */
#include "recordreader.h"

#include "metafileerror.h"

#include <limits>

namespace tavelin {

void RecordReader::Require(std::size_t offset, std::size_t count, std::size_t itemSize) const
{
    // The division comes first because count * itemSize could wrap to a small number that seems to
    // fit. An item size of 0 is let through, as it cannot be divided by.
    if (itemSize != 0 && count > std::numeric_limits<std::size_t>::max() / itemSize) {
        Fail("a count too large for the record");
    }
    if (!m_reader.HasItems(offset, count, itemSize)) {
        Fail("data that runs past the end of the record");
    }
}

void RecordReader::Check(const ByteReader::Cursor &cursor) const
{
    if (!cursor) {
        Fail("data that runs past the end of the record");
    }
}

template<class Value>
Value RecordReader::Read(std::size_t offset,
                         Value (ByteReader::*read)(ByteReader::Cursor &) const) const
{
    ByteReader::Cursor cursor(offset);
    const Value value = (m_reader.*read)(cursor);
    // The value means something only once the cursor has passed this check.
    Check(cursor);
    return value;
}

void RecordReader::Fail(const std::string &problem) const
{
    throw MetafileError::Damaged(m_what + " at byte " + std::to_string(m_fileOffset) + " has " +
                                 problem);
}

std::uint8_t RecordReader::U8(std::size_t offset) const
{
    return Read(offset, &ByteReader::U8);
}

std::uint16_t RecordReader::U16(std::size_t offset) const
{
    return Read(offset, &ByteReader::U16);
}

std::int16_t RecordReader::I16(std::size_t offset) const
{
    return Read(offset, &ByteReader::I16);
}

std::uint32_t RecordReader::U32(std::size_t offset) const
{
    return Read(offset, &ByteReader::U32);
}

std::int32_t RecordReader::I32(std::size_t offset) const
{
    return Read(offset, &ByteReader::I32);
}

float RecordReader::F32(std::size_t offset) const
{
    return Read(offset, &ByteReader::F32);
}

QByteArrayView RecordReader::Bytes(std::size_t offset, std::size_t count) const
{
    ByteReader::Cursor cursor(offset);
    m_reader.Skip(cursor, count);
    Check(cursor);
    // The slice comes after the check, since sliced needs a range inside the view.
    return m_bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(count));
}

RecordReader RecordReader::Sub(std::size_t offset, std::size_t count) const
{
    return RecordReader(Bytes(offset, count), m_fileOffset, m_what);
}

} // namespace tavelin
