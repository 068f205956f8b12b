#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavelin {

// Little-endian reads from bytes in memory, every one checked against their end, for the binary
// formats a damaged or hostile file arrives in.
//
// A read goes through a Cursor: the place to read from and whether a read has failed. A read
// that does not fit (past the end, or at an offset so large that adding the size overflows)
// returns 0, leaves the cursor where it was and marks it failed; from then on every read through
// that cursor fails alike, so the first failure is the one kept. A parser reads a group of
// fields and checks the cursor once, before it judges any of the values.
class ByteReader {
public:
    class Cursor {
    public:
        explicit Cursor(std::size_t offset = 0) : m_offset(offset) {}

        std::size_t offset() const { return m_offset; }
        // Moves to `offset` for the next read; a failure stays.
        void Seek(std::size_t offset) { m_offset = offset; }

        // Whether every read so far fitted.
        bool ok() const { return !m_failed; }
        explicit operator bool() const { return ok(); }
        // Where the first read that did not fit would have started.
        std::size_t failedAt() const { return m_failedAt; }

    private:
        friend class ByteReader;

        std::size_t m_offset = 0;
        std::size_t m_failedAt = 0;
        bool m_failed = false;
    };

    ByteReader() = default;
    ByteReader(const void *data, std::size_t size)
        : m_data(static_cast<const std::uint8_t *>(data)), m_size(size)
    {}
    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : ByteReader(bytes.data(), bytes.size())
    {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t *data() const { return m_data; }

    // Whether `count` bytes from `offset` lie inside the bytes.
    bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_size && count <= m_size - offset;
    }
    // Whether `count` items of `itemSize` bytes each lie inside from `offset`; a count whose
    // bytes overflow does not.
    bool HasItems(std::size_t offset, std::size_t count, std::size_t itemSize) const;

    std::uint8_t U8(Cursor &cursor) const;
    std::uint16_t U16(Cursor &cursor) const;
    std::uint32_t U32(Cursor &cursor) const;
    std::int8_t I8(Cursor &cursor) const { return static_cast<std::int8_t>(U8(cursor)); }
    std::int16_t I16(Cursor &cursor) const { return static_cast<std::int16_t>(U16(cursor)); }
    std::int32_t I32(Cursor &cursor) const { return static_cast<std::int32_t>(U32(cursor)); }
    // An IEEE single-precision number.
    float F32(Cursor &cursor) const;

    // `count` bytes, in place; empty when they do not fit.
    std::span<const std::uint8_t> Bytes(Cursor &cursor, std::size_t count) const;
    void Skip(Cursor &cursor, std::size_t count) const;

private:
    // Moves the cursor past `count` bytes and points `at` to them; fails the cursor and returns
    // false when they do not fit.
    bool Take(Cursor &cursor, std::size_t count, const std::uint8_t *&at) const;

    const std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace tavelin
