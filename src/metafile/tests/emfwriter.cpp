/*
 * Collects records in one array with a count, and puts a 108-byte header in front only when Bytes
 * is called, since the header holds the final size and count. Bytes changes no state, so more
 * records can follow it.
 */
#include "emfwriter.h"

#include "bytesink.h"

#include <cmath>

namespace tavelin {

EmfWriter::EmfWriter(QRect pixels) : m_pixels(pixels) {}

EmfWriter &EmfWriter::Record(std::uint32_t type, const QByteArray &parameters)
{
    QByteArray padded = parameters;
    // Record sizes are multiples of 4 and include the 8 bytes of type and size: 10 bytes of
    // parameters are padded to 12 and give a size of 20.
    while (padded.size() % 4 != 0) {
        padded.append('\0');
    }
    m_records.append(
        ByteSink().U32(type).U32(static_cast<std::uint32_t>(8 + padded.size())).Bytes(padded));
    ++m_count;
    return *this;
}

EmfWriter &EmfWriter::Raw(const QByteArray &bytes)
{
    // The count stays as it is, so the header does not include what these bytes may hold.
    m_records.append(bytes);
    return *this;
}

QByteArray EmfWriter::Bytes(Ending ending) const
{
    constexpr int kHeaderSize = 108;
    // Hundredths of a millimetre for a pixel at 96 per inch.
    const auto hundredths = [](int pixels) {
        // 100 pixels give 2645.83, rounded to 2646; the frame's inclusive corner is then 2645.
        return static_cast<int>(std::lround(pixels * 2540.0 / 96));
    };
    const QByteArray eof = ending == Ending::Closed
                               ? ByteSink().U32(14).U32(20).U32(0).U32(16).U32(20).data()
                               : QByteArray();
    const auto total = static_cast<std::uint32_t>(kHeaderSize + m_records.size() + eof.size());
    ByteSink file;
    file.U32(1).U32(kHeaderSize);
    file.Longs({m_pixels.left(), m_pixels.top(), m_pixels.right(), m_pixels.bottom()});
    // Both corners of the frame lie inside the picture.
    file.Longs({hundredths(m_pixels.left()), hundredths(m_pixels.top()),
                hundredths(m_pixels.left() + m_pixels.width()) - 1,
                hundredths(m_pixels.top() + m_pixels.height()) - 1});
    // The count also takes in the header and, when it is written, the closing record.
    file.U32(0x464D4520).U32(0x10000).U32(total).U32(m_count + (ending == Ending::Closed ? 2 : 1));
    file.U16(16).U16(0).U32(0).U32(0).U32(0);
    file.Longs({960, 960, 254, 254}); // reference device: 96 pixels per inch
    file.U32(0).U32(0).U32(0);
    file.Longs({254000, 254000});
    file.Bytes(m_records).Bytes(eof);
    return file;
}

} // namespace tavelin
