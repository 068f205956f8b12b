/*
 * Appends values to one array, low byte first whatever the host's byte order, by splitting wider
 * integers down to U8. Calls return the sink, so they chain.
 */
#include "bytesink.h"

#include <cstring>

namespace tavelin {

ByteSink &ByteSink::U8(std::uint8_t v)
{
    m_data.append(static_cast<char>(v));
    return *this;
}

ByteSink &ByteSink::U16(std::uint16_t v)
{
    U8(static_cast<std::uint8_t>(v & 0xFF));
    return U8(static_cast<std::uint8_t>(v >> 8));
}

ByteSink &ByteSink::U32(std::uint32_t v)
{
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    return U16(static_cast<std::uint16_t>(v >> 16));
}

ByteSink &ByteSink::F32(float v)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern without converting the number: 1.0f is written as 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ByteSink &ByteSink::Color(QRgb rgb)
{
    // QRgb keeps red above blue, so the order is turned round: 0xFF112233 is written as 11 22 33
    // 00.
    return U32(static_cast<std::uint32_t>(qRed(rgb)) |
               (static_cast<std::uint32_t>(qGreen(rgb)) << 8) |
               (static_cast<std::uint32_t>(qBlue(rgb)) << 16));
}

ByteSink &ByteSink::Words(std::initializer_list<int> words)
{
    for (int w : words) {
        // Keeps the low 16 bits: -40 is written as D8 FF.
        I16(static_cast<std::int16_t>(w));
    }
    return *this;
}

ByteSink &ByteSink::Longs(std::initializer_list<int> longs)
{
    for (int l : longs) {
        I32(l);
    }
    return *this;
}

ByteSink &ByteSink::Bytes(const QByteArray &bytes)
{
    m_data.append(bytes);
    return *this;
}

ByteSink &ByteSink::Zeros(int count)
{
    m_data.append(QByteArray(count, '\0'));
    return *this;
}

} // namespace tavelin
