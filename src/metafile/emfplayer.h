#pragma once

#include "gdiobjects.h"

#include <QByteArrayView>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavelin {

class GdiContext;
class RecordReader;

// Plays an enhanced metafile through a GdiContext: the header's frame, converted to the
// reference device's pixels, is stretched over the target; the records' own map mode and world
// transform map their logical units onto that device.
class EmfPlayer {
public:
    // Reads the header and walks the whole file once without drawing, so that a damaged record
    // raises MetafileError here and never during drawing.
    explicit EmfPlayer(QByteArrayView bytes);

    // The device rectangle that fills the target.
    QRectF Frame() const { return m_frame; }
    // The frame's size at 96 pixels per inch.
    std::optional<QSize> NaturalSize() const;

    void Play(GdiContext &context);

private:
    enum class TextEncoding { CharacterSet, Utf16 };

    void PlayRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    // The families of records: mapping, modes and saved states; objects; lines, shapes and
    // regions; the path bracket; clipping; text and bitmaps.
    bool PlayStateRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    bool PlayObjectRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    bool PlayDrawingRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    bool PlayPathRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    bool PlayClipRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    bool PlayOutputRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    void DrawText(GdiContext &context, const RecordReader &record, TextEncoding encoding);
    void DrawBitmapRecord(GdiContext &context, const RecordReader &record, std::uint32_t type);
    void CreateObject(std::uint32_t index, GdiObject object);
    // The object a record names: a stock object or one from the table.
    std::optional<GdiObject> Lookup(std::uint32_t index) const;

    QByteArrayView m_bytes;
    std::size_t m_end = 0;
    QSizeF m_pixelsPerMillimetre;
    QRectF m_frameMillimetres; // hundredths of a millimetre; empty when the header has none
    QRectF m_frame{0, 0, 1, 1};
    GdiObjectTable m_objects;
};

} // namespace tavelin
