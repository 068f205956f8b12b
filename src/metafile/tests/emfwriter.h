#pragma once

#include <QByteArray>
#include <QRect>

#include <cstdint>

namespace tavelin {

// Writes an enhanced metafile record by record: a header whose frame is `pixels` at 96 pixels
// per inch on a reference device of 96 pixels per inch, the records as given, and the closing
// record.
class EmfWriter {
public:
    explicit EmfWriter(QRect pixels = QRect(0, 0, 100, 100));

    // A record of `type` with its parameters (the bytes after the type and size).
    EmfWriter &Record(std::uint32_t type, const QByteArray &parameters);
    // Bytes added as they are, for damaged files.
    EmfWriter &Raw(const QByteArray &bytes);

    enum class Ending { Closed, Open }; // with or without the closing record
    QByteArray Bytes(Ending ending = Ending::Closed) const;

private:
    QRect m_pixels;
    QByteArray m_records;
    std::uint32_t m_count = 0;
};

} // namespace tavelin
