#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tavelin {

// Little-endian reads from one record (or header) of a metafile. Every read is checked against
// the record's bytes; a read past them raises MetafileError naming the record, so a damaged file
// never makes the player read outside its data.
class RecordReader {
public:
    RecordReader(QByteArrayView bytes, std::size_t fileOffset, std::string what)
        : m_bytes(bytes), m_fileOffset(fileOffset), m_what(std::move(what))
    {}

    std::size_t size() const { return static_cast<std::size_t>(m_bytes.size()); }
    bool Has(std::size_t offset, std::size_t count) const;

    std::uint8_t U8(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const;
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    float F32(std::size_t offset) const;

    // `count` bytes from `offset`, checked.
    QByteArrayView Bytes(std::size_t offset, std::size_t count) const;
    // A reader over `count` bytes from `offset` that reports its faults as this record's.
    RecordReader Sub(std::size_t offset, std::size_t count) const;
    // Checks that `count` items of `itemSize` bytes fit from `offset` (with no overflow).
    void Require(std::size_t offset, std::size_t count, std::size_t itemSize) const;

    [[noreturn]] void Fail(const std::string &problem) const;

private:
    QByteArrayView m_bytes;
    std::size_t m_fileOffset = 0;
    std::string m_what;
};

} // namespace tavelin
