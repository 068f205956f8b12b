/*
 * Turns the records of a Windows metafile into calls on a GdiContext. The constructor reads the
 * headers and plays the records once into a dry-run context; that walk raises errors early and
 * leaves behind the first window origin and extent, from which the frame is chosen. Play then
 * makes the same walk for a caller's context, starting from that frame and a reset object table. A
 * record is offered to five family handlers in turn until one claims it, and one that none claims
 * is skipped.
 */
#include "wmfplayer.h"

#include "charsettext.h"
#include "dibdecoder.h"
#include "gdicontext.h"
#include "metafileerror.h"
#include "recordreader.h"

#include <QPolygonF>

#include <cmath>

namespace tavelin {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

// Record functions.
enum Function : std::uint16_t {
    Eof = 0x0000,
    SaveDc = 0x001E,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    RestoreDc = 0x0127,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint16_t kTextOptionsWithRect = 0x0006; // opaque or clipped
constexpr std::uint16_t kTextPairs = 0x2000;           // advances come as x and y pairs

// Parameters of a WMF record are 16-bit words from byte 6; most records list them backwards.
std::int16_t Word(const RecordReader &r, std::size_t index)
{
    // Byte 6 lies just past the 32-bit size and the 16-bit function, so index 2 reads bytes 10 and
    // 11.
    return r.I16(6 + index * 2);
}

QPointF PointAt(const RecordReader &r, std::size_t yIndex)
{
    // y is stored before x: for index 0, y is at byte 6 and x at byte 8.
    return QPointF(Word(r, yIndex + 1), Word(r, yIndex));
}

// A rectangle stored bottom, right, top, left from word `index`.
QRectF BoxAt(const RecordReader &r, std::size_t index)
{
    // The corners are kept as the file gives them, so a box whose right is less than its left has
    // a negative width.
    const double bottom = Word(r, index);
    const double right = Word(r, index + 1);
    const double top = Word(r, index + 2);
    const double left = Word(r, index + 3);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Point lists are an exception to the backwards order: x comes first, then y, four bytes a point.
// `offset` is in bytes from the start of the record, not in words as for Word.
QPolygonF PointsAt(const RecordReader &r, std::size_t offset, std::size_t count)
{
    // The whole list is checked before the reserve, so a damaged count fails here instead of
    // asking for memory the record could not fill.
    r.Require(offset, count, 4);
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        points << QPointF(r.I16(offset + i * 4), r.I16(offset + i * 4 + 2));
    }
    return points;
}

} // namespace

WmfPlayer::WmfPlayer(QByteArrayView bytes) : m_bytes(bytes)
{
    const RecordReader file(bytes, 0, "the metafile header");
    if (file.size() >= 4 && file.U32(0) == kPlaceableKey) {
        file.Require(0, kPlaceableSize, 1);
        const double left = file.I16(6);
        const double top = file.I16(8);
        const double right = file.I16(10);
        const double bottom = file.I16(12);
        Placeable placeable;
        placeable.box = QRectF(QPointF(left, top), QPointF(right, bottom));
        // NaturalSize divides by this value, so a zero in the file is replaced by 1440.
        placeable.unitsPerInch = file.U16(14) != 0 ? file.U16(14) : 1440;
        m_placeable = placeable;
        m_firstRecord = kPlaceableSize;
    }
    // m_firstRecord is where the metafile header starts: 0 without a placeable header, 22 with
    // one. The records follow 18 bytes later.
    if (!file.Has(m_firstRecord, kHeaderSize)) {
        file.Fail("fewer bytes than a metafile header");
    }
    const std::uint16_t type = file.U16(m_firstRecord);
    const std::uint16_t headerWords = file.U16(m_firstRecord + 2);
    // The second word gives the header's own size in words, so it must be 18 / 2 = 9.
    if ((type != 1 && type != 2) || headerWords != kHeaderSize / 2) {
        file.Fail("no metafile header where one belongs");
    }
    m_objectCount = file.U16(m_firstRecord + 10);

    // The dry run: checks every record and learns the window and the bounds.
    GdiContext dryRun(nullptr, QRectF(0, 0, 1, 1));
    // During this walk m_frame is still the unit rectangle. PlayStateRecord fills m_firstWindowOrg
    // and m_firstWindowExt on the way, so the choice below has to come after it.
    Play(dryRun);

    // A box without width or height cannot be stretched over a target, so it is passed over for
    // the window, and then for the drawn bounds. When none of them serves, the frame stays at 0,
    // 0, 1, 1.
    if (m_placeable && m_placeable->box.width() != 0 && m_placeable->box.height() != 0) {
        m_frame = m_placeable->box;
    } else if (m_firstWindowExt) {
        // A file may set an extent and no origin; the origin then counts as 0, 0.
        m_frame = QRectF(m_firstWindowOrg.value_or(QPointF()), *m_firstWindowExt);
    } else if (!dryRun.DrawnBounds().isEmpty()) {
        m_frame = dryRun.DrawnBounds();
    }
}

std::optional<QSize> WmfPlayer::NaturalSize() const
{
    if (!m_placeable) {
        return std::nullopt;
    }
    // A frame of 1440 by 720 at 1440 units per inch gives 96 by 48 pixels. The absolute values
    // allow for a frame that runs backwards.
    const double scale = 96.0 / m_placeable->unitsPerInch;
    return QSize(static_cast<int>(std::lround(std::abs(m_frame.width()) * scale)),
                 static_cast<int>(std::lround(std::abs(m_frame.height()) * scale)));
}

void WmfPlayer::Play(GdiContext &context)
{
    // The file's window maps onto the frame, which the caller stretches over the target.
    context.SetDeviceFrame(m_frame);
    // Window and viewport start as the same rectangle, so a file that sets no window draws in
    // frame units unchanged. Over a frame of 100 by 100, a later window extent of 200 by 200
    // halves what is drawn.
    context.SetMapMode(static_cast<int>(GdiContext::MapMode::Anisotropic));
    context.SetWindowOrg(m_frame.topLeft());
    context.SetWindowExt(m_frame.size());
    context.SetViewportOrg(m_frame.topLeft());
    context.SetViewportExt(m_frame.size());
    // Records refer to objects by number, so the table is reset for each walk; otherwise the
    // numbers would run on from what the dry run had added.
    m_objects.Reset(m_objectCount);

    std::size_t offset = m_firstRecord + kHeaderSize;
    // Running out of bytes exactly at the end of a record also ends the walk, so a file without a
    // closing record is accepted.
    while (offset < static_cast<std::size_t>(m_bytes.size())) {
        const RecordReader head(m_bytes.sliced(static_cast<qsizetype>(offset)), offset, "a record");
        if (!head.Has(0, 6)) {
            head.Fail("a record header cut off by the end of the file");
        }
        // Worked out in 64 bits, since a damaged size of 0x80000000 words would double to 0 in 32
        // bits.
        const std::uint64_t bytes = std::uint64_t{head.U32(0)} * 2;
        const std::uint16_t function = head.U16(4);
        // The step to the next record uses this size: 0 would repeat the same record without end,
        // and 2 or 4 would land inside its header.
        if (bytes < 6) {
            head.Fail("a size smaller than its own header");
        }
        if (bytes > head.size()) {
            head.Fail("a size that runs past the end of the file");
        }
        // The size checks come first, so the closing record needs a valid size too. Whatever
        // follows it is not read.
        if (function == Eof) {
            return;
        }
        // The handlers get this record's bytes alone, so their offsets count from its size field
        // and a short record cannot borrow from the next one.
        const RecordReader record = head.Sub(0, static_cast<std::size_t>(bytes));
        PlayRecord(context, record, function);
        offset += static_cast<std::size_t>(bytes);
    }
}

// The chain stops at the first handler that returns true, so a record is played once at most. A
// function listed in two families would reach the earlier one alone.
void WmfPlayer::PlayRecord(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    // Each family of records says whether the record was one of its own; those of none
    // (palettes, regions, escapes, the viewport and map mode, which the stretching decides)
    // are skipped.
    [[maybe_unused]] const bool known =
        PlayStateRecord(context, r, function) || PlayObjectRecord(context, r, function) ||
        PlayDrawingRecord(context, r, function) || PlayClipRecord(context, r, function) ||
        PlayOutputRecord(context, r, function);
}

bool WmfPlayer::PlayStateRecord(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    switch (function) {
    case SaveDc:
        context.SaveDc();
        return true;
    case RestoreDc:
        // Signed, because a negative level counts back from the current state: -1 restores the one
        // saved last.
        context.RestoreDc(Word(r, 0));
        return true;
    case SetBkMode:
        context.SetBkMode(r.U16(6));
        return true;
    case SetPolyFillMode:
        context.SetPolyFillMode(r.U16(6));
        return true;
    case SetTextAlign:
        context.SetTextAlign(r.U16(6));
        return true;
    case SetStretchBltMode:
        context.SetStretchBltMode(r.U16(6));
        return true;
    case SetBkColor:
        context.SetBkColor(r.U32(6));
        return true;
    case SetTextColor:
        context.SetTextColor(r.U32(6));
        return true;
    case SetWindowOrg: {
        const QPointF origin = PointAt(r, 0);
        // Remembered from the dry run on and then left alone, so playing the file again does not
        // change it.
        if (!m_firstWindowOrg) {
            m_firstWindowOrg = origin;
        }
        context.SetWindowOrg(origin);
        return true;
    }
    case SetWindowExt: {
        // Height is stored before width, as y is before x in a point.
        const QSizeF extent(Word(r, 1), Word(r, 0));
        // An extent with a zero side goes to the context but cannot serve as a frame, so the first
        // one with both sides is remembered instead.
        if (!m_firstWindowExt && extent.width() != 0 && extent.height() != 0) {
            m_firstWindowExt = extent;
        }
        context.SetWindowExt(extent);
        return true;
    }
    case OffsetWindowOrg:
        context.SetWindowOrg(context.state().windowOrg + PointAt(r, 0));
        return true;
    case ScaleWindowExt:
        // Stored as y denominator, y numerator, x denominator, x numerator, and handed over from
        // the last word back. Halving the width puts 1 in word 3 and 2 in word 2.
        context.ScaleWindowExt(Word(r, 3), Word(r, 2), Word(r, 1), Word(r, 0));
        return true;
    default:
        return false;
    }
}

// Create records carry no number of their own; SelectObject and DeleteObject use the table's. Each
// create record must therefore add one entry, in file order.
bool WmfPlayer::PlayObjectRecord(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    switch (function) {
    case CreatePenIndirect:
        m_objects.Add(ReadLogPen(r, 6, GdiLayout::Wmf));
        return true;
    case CreateBrushIndirect:
        m_objects.Add(ReadLogBrush(r, 6, GdiLayout::Wmf));
        return true;
    case DibCreatePatternBrush: {
        // The usage word follows a style word at byte 6 that is not read, and the packed bitmap
        // starts at byte 10. A usage other than 1 counts as RGB colours.
        const auto usage = r.U16(8) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
        GdiBrush brush;
        brush.kind = GdiBrush::Kind::Pattern;
        brush.pattern = DibDecoder::DecodePacked(r, 10, usage).image;
        m_objects.Add(brush);
        return true;
    }
    case CreateFontIndirect:
        m_objects.Add(ReadLogFont(r, 6, GdiLayout::Wmf));
        return true;
    case CreatePalette:
    case CreatePatternBrush:
    case CreateRegion:
        // Objects that are not drawn still take a place in the table, or the numbers of later ones
        // would shift.
        m_objects.Add(GdiUnused{});
        return true;
    case SelectObject:
        // A number that finds no object leaves the current selection as it is.
        if (const GdiObject *object = m_objects.Find(r.U16(6))) {
            context.SelectObject(*object);
        }
        return true;
    case DeleteObject:
        m_objects.Delete(r.U16(6));
        return true;
    default:
        return false;
    }
}

bool WmfPlayer::PlayDrawingRecord(GdiContext &context, const RecordReader &r,
                                  std::uint16_t function)
{
    switch (function) {
    case MoveTo:
        context.MoveTo(PointAt(r, 0));
        return true;
    case LineTo:
        context.LineTo(PointAt(r, 0));
        return true;
    case Polygon:
    case Polyline: {
        const QPolygonF points = PointsAt(r, 8, r.U16(6));
        if (function == Polygon) {
            context.Polygon(points);
        } else {
            context.Polyline(points);
        }
        return true;
    }
    case PolyPolygon: {
        const std::size_t count = r.U16(6);
        r.Require(8, count, 2);
        // The counts of all polygons come first, then their points in one run. Two polygons of 3
        // and 4 points start at bytes 12 and 24. PointsAt checks each stretch against the record.
        std::size_t at = 8 + count * 2;
        std::vector<QPolygonF> polygons;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t points = r.U16(8 + i * 2);
            polygons.push_back(PointsAt(r, at, points));
            at += points * 4;
        }
        context.PolyPolygon(polygons);
        return true;
    }
    case Rectangle:
        context.Rectangle(BoxAt(r, 0));
        return true;
    case RoundRect:
        // The corner's height and width come before the box, which therefore starts at word 2.
        context.RoundRect(BoxAt(r, 2), QSizeF(Word(r, 1), Word(r, 0)));
        return true;
    case Ellipse:
        context.Ellipse(BoxAt(r, 0));
        return true;
    case Arc:
    case Pie:
    case Chord: {
        // The backwards order puts the end point in words 0 and 1, the start point in words 2 and
        // 3, and the box from word 4.
        const QPointF end = PointAt(r, 0);
        const QPointF start = PointAt(r, 2);
        const GdiContext::ArcKind kind = function == Arc   ? GdiContext::ArcKind::Arc
                                         : function == Pie ? GdiContext::ArcKind::Pie
                                                           : GdiContext::ArcKind::Chord;
        context.Arc(BoxAt(r, 4), start, end, kind);
        return true;
    }
    case SetPixel:
        // The colour takes words 0 and 1, so the point starts at word 2.
        context.SetPixel(PointAt(r, 2), ColorFromRef(r.U32(6)));
        return true;
    default:
        return false;
    }
}

bool WmfPlayer::PlayClipRecord(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    switch (function) {
    case IntersectClipRect:
        context.IntersectClipRect(BoxAt(r, 0));
        return true;
    case ExcludeClipRect:
        context.ExcludeClipRect(BoxAt(r, 0));
        return true;
    case OffsetClipRgn:
        context.OffsetClip(PointAt(r, 0));
        return true;
    default:
        return false;
    }
}

bool WmfPlayer::PlayOutputRecord(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    switch (function) {
    case TextOut:
        DrawText(context, r, TextRecord::Plain);
        return true;
    case ExtTextOut:
        DrawText(context, r, TextRecord::Extended);
        return true;
    case PatBlt: {
        const std::uint32_t rop = r.U32(6);
        // After the two words of the raster operation come height, width, y and x.
        const QRectF box(Word(r, 5), Word(r, 4), Word(r, 3), Word(r, 2));
        context.PatternBlit(box, rop);
        return true;
    }
    case DibBitBlt:
    case DibStretchBlt:
    case StretchDib:
    case SetDibToDev:
        DrawDib(context, r, function);
        return true;
    default:
        return false;
    }
}

void WmfPlayer::DrawText(GdiContext &context, const RecordReader &r, TextRecord kind)
{
    // The string's bytes are read in the charset of the font selected at this moment, so the
    // result depends on the records played before.
    const std::uint8_t charSet = context.state().font.charSet;
    if (kind == TextRecord::Plain) {
        const std::size_t length = r.U16(6);
        // The string is padded to an even length: with 5 bytes, y is at byte 14 and x at byte 16.
        const std::size_t padded = length + (length % 2);
        const QString text = TextFromCharset(r.Bytes(8, length), charSet);
        const double y = r.I16(8 + padded);
        const double x = r.I16(10 + padded);
        context.TextOut(QPointF(x, y), text, {}, 0, std::nullopt);
        return;
    }
    const QPointF at = PointAt(r, 0);
    const std::size_t length = r.U16(10);
    const std::uint16_t options = r.U16(12);
    std::size_t stringAt = 14;
    std::optional<QRectF> rect;
    // The rectangle is in the record only when one of these options is set, and it moves the
    // string on by 8 bytes. It is stored forwards: left, top, right, bottom.
    if (options & kTextOptionsWithRect) {
        rect = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
        stringAt = 22;
    }
    const QString text = TextFromCharset(r.Bytes(stringAt, length), charSet);
    const std::size_t dxAt = stringAt + length + (length % 2);
    std::vector<double> advances;
    // With pairs each advance takes 4 bytes, and the x half alone is used.
    const std::size_t step = (options & kTextPairs) ? 4 : 2;
    // Advances are given per byte of the string, so they fit only if each byte became one
    // character. A double-byte charset can give fewer characters, and the advances are then
    // dropped.
    if (dxAt < r.size() && static_cast<qsizetype>(length) == text.size()) {
        const std::size_t available = (r.size() - dxAt) / step;
        // A short list is ignored whole, not used in part: 4 characters with pairs need 16 bytes,
        // and 14 left give 14 / 4 = 3.
        if (available >= length) {
            for (std::size_t i = 0; i < length; ++i) {
                advances.push_back(r.I16(dxAt + i * step));
            }
        }
    }
    context.TextOut(at, text, advances, options, rect);
}

// The cases work out where the rectangles, the colour usage and the bitmap lie, and one call at
// the end draws. The blits without a bitmap return early.
void WmfPlayer::DrawDib(GdiContext &context, const RecordReader &r, std::uint16_t function)
{
    using Rows = GdiContext::SourceRows;
    QRectF source;
    QRectF destination;
    std::uint32_t rop = kSrcCopy;
    std::size_t dibAt = 0;
    auto usage = DibColorUsage::RgbColors;
    auto rows = Rows::FromTop; // the blits take the bitmap as a device surface
    switch (function) {
    case DibBitBlt:
    case DibStretchBlt: {
        // The forms without a bitmap have exactly the words of the fixed part, and a reserved
        // word before the destination; they paint with the brush or a constant colour.
        const bool noBitmap = r.size() == (static_cast<std::size_t>(function >> 8) + 3) * 2;
        // For DibBitBlt the high byte is 9, so a record of (9 + 3) * 2 = 24 bytes has no bitmap,
        // and the words of the destination move up by one.
        const std::size_t skip = noBitmap ? 1 : 0;
        rop = r.U32(6);
        if (function == DibBitBlt) {
            // rop, ySrc, xSrc, [reserved], height, width, yDest, xDest
            const double height = Word(r, 4 + skip);
            const double width = Word(r, 5 + skip);
            // This blit does not scale, so the source takes the destination's size.
            source = QRectF(Word(r, 3), Word(r, 2), width, height);
            destination = QRectF(Word(r, 7 + skip), Word(r, 6 + skip), width, height);
            dibAt = 6 + 16;
        } else {
            // rop, srcHeight, srcWidth, ySrc, xSrc, [reserved], destHeight, destWidth, yDest,
            // xDest
            source = QRectF(Word(r, 5), Word(r, 4), Word(r, 3), Word(r, 2));
            destination =
                QRectF(Word(r, 9 + skip), Word(r, 8 + skip), Word(r, 7 + skip), Word(r, 6 + skip));
            dibAt = 6 + 20;
        }
        if (noBitmap) {
            context.PatternBlit(destination, rop);
            return;
        }
        break;
    }
    case StretchDib:
        // rop, usage, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest
        usage = r.U16(10) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
        source = QRectF(Word(r, 6), Word(r, 5), Word(r, 4), Word(r, 3));
        destination = QRectF(Word(r, 10), Word(r, 9), Word(r, 8), Word(r, 7));
        rop = r.U32(6);
        dibAt = 6 + 22;
        rows = Rows::FromStoredBottom;
        break;
    case SetDibToDev: {
        // usage, scanCount, startScan, yDib, xDib, height, width, yDest, xDest
        usage = r.U16(6) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
        const double height = Word(r, 5);
        const double width = Word(r, 6);
        // No scaling here either: one width and height serve both rectangles. The scan count and
        // start scan, words 1 and 2, are not read.
        source = QRectF(Word(r, 4), Word(r, 3), width, height);
        destination = QRectF(Word(r, 8), Word(r, 7), width, height);
        dibAt = 6 + 18;
        rows = Rows::FromStoredBottom;
        break;
    }
    default:
        // PlayOutputRecord passes on just the four functions above.
        return;
    }
    // The dry run decodes the bitmap too, so a damaged one shows up in the constructor.
    context.DrawDib(destination, DibDecoder::DecodePacked(r, dibAt, usage), source, rows, rop);
}

} // namespace tavelin
