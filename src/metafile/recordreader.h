#pragma once

#include "bytereader.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tavelin {

// Little-endian reads at fixed places of one record (or header) of a metafile, through the
// engine's ByteReader. A read past the record's bytes raises MetafileError naming the record, so
// a damaged file never makes the player read outside its data, and a field read is a value the
// record holds.
class RecordReader {
public:
    RecordReader(QByteArrayView bytes, std::size_t fileOffset, std::string what)
        : m_bytes(bytes), m_reader(bytes.data(), static_cast<std::size_t>(bytes.size())),
          m_fileOffset(fileOffset), m_what(std::move(what))
    {}

    std::size_t size() const { return m_reader.size(); }
    bool Has(std::size_t offset, std::size_t count) const { return m_reader.Has(offset, count); }

    std::uint8_t U8(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    std::int32_t I32(std::size_t offset) const;
    float F32(std::size_t offset) const;

    // `count` bytes from `offset`, checked.
    QByteArrayView Bytes(std::size_t offset, std::size_t count) const;
    // A reader over `count` bytes from `offset` that reports its faults as this record's.
    RecordReader Sub(std::size_t offset, std::size_t count) const;
    // Checks that `count` items of `itemSize` bytes fit from `offset` (with no overflow).
    void Require(std::size_t offset, std::size_t count, std::size_t itemSize) const;

    [[noreturn]] void Fail(const std::string &problem) const;

private:
    // Raises for a read through `cursor` that did not fit.
    void Check(const ByteReader::Cursor &cursor) const;
    // One field at `offset`, checked.
    template<class Value>
    Value Read(std::size_t offset, Value (ByteReader::*read)(ByteReader::Cursor &) const) const;

    QByteArrayView m_bytes;
    ByteReader m_reader;
    std::size_t m_fileOffset = 0;
    std::string m_what;
};

} // namespace tavelin
