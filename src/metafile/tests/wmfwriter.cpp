/*
 * Builds a metafile in memory. Records gather in one byte array while the largest size is tracked,
 * and Bytes writes the headers last, since they state the total and the largest record.
 */
#include "wmfwriter.h"

#include "bytesink.h"

#include <algorithm>

namespace tavelin {

WmfWriter::WmfWriter(Header header, QRect box, int unitsPerInch)
    : m_header(header), m_box(box), m_unitsPerInch(unitsPerInch)
{}

WmfWriter &WmfWriter::Record(std::uint16_t function, const QByteArray &parameters)
{
    // Sizes count 16-bit words, with three for the size and function: 5 parameter bytes give 3 + 3
    // = 6.
    const auto words = static_cast<std::uint32_t>(3 + (parameters.size() + 1) / 2);
    QByteArray padded = parameters;
    if (padded.size() % 2 != 0) {
        padded.append('\0');
    }
    m_records.append(ByteSink().U32(words).U16(function).Bytes(padded).data());
    m_largestRecord = std::max(m_largestRecord, words);
    return *this;
}

WmfWriter &WmfWriter::Raw(const QByteArray &bytes)
{
    // These bytes count towards the total size but not the largest record.
    m_records.append(bytes);
    return *this;
}

QByteArray WmfWriter::Bytes(Ending ending) const
{
    ByteSink file;
    if (m_header == Header::Placeable) {
        ByteSink placeable;
        placeable.U32(0x9AC6CDD7)
            .U16(0)
            .Words({m_box.left(), m_box.top(), m_box.left() + m_box.width(),
                    m_box.top() + m_box.height()})
            .U16(static_cast<std::uint16_t>(m_unitsPerInch))
            .U32(0);
        // The XOR of the ten words before it, low byte first.
        std::uint16_t checksum = 0;
        for (int i = 0; i < placeable.data().size(); i += 2) {
            checksum ^= static_cast<std::uint16_t>(
                static_cast<unsigned char>(placeable.data()[i]) |
                (static_cast<unsigned char>(placeable.data()[i + 1]) << 8));
        }
        file.Bytes(placeable).U16(checksum);
    }
    const QByteArray eof =
        ending == Ending::Closed ? ByteSink().U32(3).U16(0).data() : QByteArray();
    // 18 bytes of metafile header; the placeable header is not counted.
    const auto totalWords = static_cast<std::uint32_t>((18 + m_records.size() + eof.size()) / 2);
    file.U16(1).U16(9).U16(0x0300).U32(totalWords).U16(16).U32(m_largestRecord).U16(0);
    file.Bytes(m_records).Bytes(eof);
    return file;
}

} // namespace tavelin
