#pragma once

#include <QByteArray>
#include <QRect>

#include <cstdint>

namespace tavelin {

// Writes a Windows metafile record by record: the placeable header (or none), the metafile
// header, the records as given, and the closing record.
class WmfWriter {
public:
    enum class Header { Placeable, Plain };

    // `box` is the placeable header's rectangle in logical units, `unitsPerInch` its scale.
    explicit WmfWriter(Header header = Header::Placeable, QRect box = QRect(0, 0, 100, 100),
                       int unitsPerInch = 96);

    // A record of `function` with its parameters (already in the record's order).
    WmfWriter &Record(std::uint16_t function, const QByteArray &parameters);
    // Bytes added as they are, for damaged files.
    WmfWriter &Raw(const QByteArray &bytes);

    // The file, ended by the closing record unless it is to stay open.
    enum class Ending { Closed, Open }; // with or without the closing record
    QByteArray Bytes(Ending ending = Ending::Closed) const;

private:
    Header m_header;
    QRect m_box;
    int m_unitsPerInch;
    QByteArray m_records;
    std::uint32_t m_largestRecord = 3;
};

} // namespace tavelin
