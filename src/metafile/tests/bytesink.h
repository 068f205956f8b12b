/*
 * Builds test data in memory through chained calls that append to a single array. Signed values go
 * through the unsigned writers, which keep their two's complement bits.
 */
#pragma once

#include <QByteArray>
#include <QRgb>

#include <cstdint>
#include <initializer_list>

namespace tavelin {

// Little-endian bytes for the metafiles the tests write by hand.
class ByteSink {
public:
    ByteSink &U8(std::uint8_t v);
    ByteSink &U16(std::uint16_t v);
    ByteSink &I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    ByteSink &U32(std::uint32_t v);
    ByteSink &I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteSink &F32(float v);
    // A colour reference, 0x00BBGGRR.
    ByteSink &Color(QRgb rgb);
    ByteSink &Words(std::initializer_list<int> words);
    ByteSink &Longs(std::initializer_list<int> longs);
    ByteSink &Bytes(const QByteArray &bytes);
    ByteSink &Zeros(int count);

    const QByteArray &data() const { return m_data; }
    // Lets a finished chain be passed straight to a parameter of type QByteArray.
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};

} // namespace tavelin
