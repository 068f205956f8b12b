#pragma once

#include "gdiobjects.h"

#include <QByteArrayView>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavelin {

class GdiContext;
class RecordReader;

// Plays a Windows metafile (with or without its placeable header) through a GdiContext. The
// picture's window is stretched over the target: the placeable header's box, else the window
// the file sets, else the bounds of what it draws.
class WmfPlayer {
public:
    // Reads the headers and walks the whole file once without drawing, so that a damaged record
    // raises MetafileError here and never during drawing.
    explicit WmfPlayer(QByteArrayView bytes);

    // The logical rectangle that fills the target.
    QRectF Frame() const { return m_frame; }
    // The size at 96 pixels per inch, when the file says how large it is.
    std::optional<QSize> NaturalSize() const;

    void Play(GdiContext &context);

private:
    struct Placeable {
        QRectF box;
        int unitsPerInch = 1440;
    };

    void PlayRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    // The families of records: the window, modes and saved states; objects; lines and shapes;
    // clipping; text and bitmaps.
    bool PlayStateRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    bool PlayObjectRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    bool PlayDrawingRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    bool PlayClipRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    bool PlayOutputRecord(GdiContext &context, const RecordReader &record, std::uint16_t function);
    enum class TextRecord { Plain, Extended };

    void DrawText(GdiContext &context, const RecordReader &record, TextRecord kind);
    void DrawDib(GdiContext &context, const RecordReader &record, std::uint16_t function);

    QByteArrayView m_bytes;
    std::size_t m_firstRecord = 0;
    std::optional<Placeable> m_placeable;
    std::size_t m_objectCount = 0;
    GdiObjectTable m_objects;
    std::optional<QPointF> m_firstWindowOrg;
    std::optional<QSizeF> m_firstWindowExt;
    QRectF m_frame{0, 0, 1, 1};
};

} // namespace tavelin
