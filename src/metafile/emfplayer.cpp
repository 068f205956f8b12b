/*
 * Plays an enhanced metafile by walking its records in order and turning each known one into calls
 * on a GdiContext. The constructor checks the header, works out the device resolution and plays
 * the file once without a target, so damage is found early and the drawn area can serve as the
 * frame if the header gives none. Play then passes each record to the families of handlers in turn
 * until one knows it. The handlers share the object table, where create records put pens, brushes
 * and fonts that later records name by index. The drawing state itself lives in the context.
 */
#include "emfplayer.h"

#include "charsettext.h"
#include "dibdecoder.h"
#include "gdicontext.h"
#include "metafileerror.h"
#include "recordreader.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

// The length of the shortest header, whose last field read here, the device height in millimetres,
// ends at byte 88.
constexpr std::size_t kHeaderMinimum = 88;
constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"
// This bit in an object index means one of the system's ready-made objects and not a slot of the
// file's own table.
constexpr std::uint32_t kStockObject = 0x80000000;

// Record numbers as stored in the first four bytes of a record. The 16-bit records 85 to 89 keep
// the order of their 32-bit counterparts 2 to 6, and PlayPointsRecord relies on that to map one
// onto the other.
enum Type : std::uint32_t {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetPixelV = 15,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    CreatePalette = 49,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    FillRgn = 71,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    CreateColorSpace = 99,
    CreateColorSpaceW = 122,
};

// Bits of the options field in a text record: the string holds glyph numbers, the record has no
// rectangle, and the advances come as x and y pairs.
constexpr std::uint32_t kTextGlyphIndexes = 0x0010;
constexpr std::uint32_t kTextNoRect = 0x0100;
constexpr std::uint32_t kTextPairs = 0x2000;
// The raster operation for a plain copy of the source, used for the bitmap record that carries no
// operation of its own.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

QPointF PointL(const RecordReader &r, std::size_t at)
{
    return QPointF(r.I32(at), r.I32(at + 4));
}

// Corners are taken as stored, not put in order. A right edge left of the left edge gives a
// negative width, and the constructor uses that to recognise an empty frame or bounds.
QRectF RectL(const RecordReader &r, std::size_t at)
{
    return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12)));
}

// Points of 16 or 32 bits a coordinate.
enum class PointSize { Short, Long };

QPolygonF Points(const RecordReader &r, std::size_t at, std::size_t count, PointSize size)
{
    const bool small = size == PointSize::Short;
    // Comes before the reserve, so a false count raises instead of asking for a huge block of
    // memory.
    r.Require(at, count, small ? 4 : 8);
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        if (small) {
            points << QPointF(r.I16(at + i * 4), r.I16(at + i * 4 + 2));
        } else {
            points << QPointF(r.I32(at + i * 8), r.I32(at + i * 8 + 4));
        }
    }
    return points;
}

// Polygons or polylines given as a count of figures, a total of points, the figures' point
// counts and then all the points.
std::vector<QPolygonF> Figures(const RecordReader &r, PointSize size)
{
    const bool small = size == PointSize::Short;
    const std::size_t figures = r.U32(24);
    const std::size_t total = r.U32(28);
    r.Require(32, figures, 4);
    // The points begin after the list of counts. With figures of 3 and 4 short points, the counts
    // fill bytes 32 to 39, the first figure starts at 40 and the second at 40 + 3 * 4 = 52.
    const std::size_t pointsAt = 32 + figures * 4;
    r.Require(pointsAt, total, small ? 4 : 8);
    std::vector<QPolygonF> result;
    std::size_t used = 0;
    for (std::size_t i = 0; i < figures; ++i) {
        const std::size_t count = r.U32(32 + i * 4);
        // Written as a subtraction because used never exceeds total, so it can't wrap, while a sum
        // of counts from the file could. Points left over after the last figure are ignored.
        if (count > total - used) {
            r.Fail("figures with more points than the record holds");
        }
        result.push_back(Points(r, pointsAt + used * (small ? 4 : 8), count, size));
        used += count;
    }
    return result;
}

// Six floats, 24 bytes in all, stored in the order QTransform takes them: the four matrix cells,
// then the shift in x and y.
QTransform Xform(const RecordReader &r, std::size_t at)
{
    return QTransform(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16),
                      r.F32(at + 20));
}

// Region data: a 32-byte header with the count of rectangles, then the rectangles.
std::vector<QRectF> RegionRects(const RecordReader &r, std::size_t at, std::size_t size)
{
    // A record without region data gives an empty list and not an error, since there is no header
    // to read.
    if (size == 0) {
        return {};
    }
    // Limits the reads to the declared region size, so rectangles can't be taken from bytes of the
    // record beyond it.
    const RecordReader data = r.Sub(at, size);
    const std::size_t count = data.U32(8);
    data.Require(32, count, 16);
    std::vector<QRectF> rects;
    rects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        rects.push_back(RectL(data, 32 + i * 16));
    }
    return rects;
}

// Builds the ready-made object for an index whose kStockObject bit has been taken off. The fonts
// all give the default font, and numbers not listed, such as the stock palette, give an object
// without use.
GdiObject Stock(std::uint32_t index)
{
    GdiBrush brush;
    GdiPen pen;
    switch (index) {
    case 0:
    // The brush whose colour a program may set in the device context; it starts out white, like
    // brush 0. Number 19 is the matching pen and is treated like pen 7.
    case 18:
        brush.color = Qt::white;
        return brush;
    case 1:
        brush.color = QColor(0xC0, 0xC0, 0xC0);
        return brush;
    case 2:
        brush.color = QColor(0x80, 0x80, 0x80);
        return brush;
    case 3:
        brush.color = QColor(0x40, 0x40, 0x40);
        return brush;
    case 4:
        brush.color = Qt::black;
        return brush;
    case 5:
        brush.kind = GdiBrush::Kind::Null;
        return brush;
    case 6:
        pen.color = Qt::white;
        return pen;
    case 7:
    case 19:
        return pen;
    case 8:
        pen.style = GdiPen::Null;
        return pen;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        return GdiFont{};
    default:
        return GdiUnused{};
    }
}

// The records that draw a list of points: lines, Bézier curves and polygons, alone or several
// to a record, and PolyDraw's mixed figures.
bool PlayPointsRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case PolyBezier:
    case Polygon:
    case Polyline:
    case PolyBezierTo:
    case PolylineTo:
    case PolyBezier16:
    case Polygon16:
    case Polyline16:
    case PolyBezierTo16:
    case PolylineTo16: {
        // Holds only within this group of cases, where the types of 85 and above are the 16-bit
        // ones.
        const bool small = type >= PolyBezier16;
        const QPolygonF points =
            Points(r, 28, r.U32(24), small ? PointSize::Short : PointSize::Long);
        // Brings a 16-bit type down to its 32-bit counterpart so that one switch serves both:
        // Polyline16 is 87 - 85 + 2 = 4, which is Polyline.
        switch (small ? type - PolyBezier16 + PolyBezier : type) {
        case PolyBezier:
            context.PolyBezier(points);
            break;
        case Polygon:
            context.Polygon(points);
            break;
        case Polyline:
            context.Polyline(points);
            break;
        case PolyBezierTo:
            context.PolyBezierTo(points);
            break;
        default:
            context.PolylineTo(points);
            break;
        }
        return true;
    }
    case PolyPolyline:
    case PolyPolyline16:
        context.PolyPolyline(
            Figures(r, type == PolyPolyline16 ? PointSize::Short : PointSize::Long));
        return true;
    case PolyPolygon:
    case PolyPolygon16:
        context.PolyPolygon(Figures(r, type == PolyPolygon16 ? PointSize::Short : PointSize::Long));
        return true;
    case PolyDraw:
    case PolyDraw16: {
        const bool small = type == PolyDraw16;
        const std::size_t count = r.U32(24);
        const QPolygonF points = Points(r, 28, count, small ? PointSize::Short : PointSize::Long);
        // One type byte for each point follows the points: with 3 short points the types start at
        // 28 + 12 = 40.
        const std::size_t typesAt = 28 + count * (small ? 4 : 8);
        const QByteArrayView types = r.Bytes(typesAt, count);
        context.PolyDraw(points, std::vector<std::uint8_t>(types.begin(), types.end()));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Order matters here. The end of the data and the resolution must be known before the trial play,
// and the trial play must be over before its drawn bounds can be used.
EmfPlayer::EmfPlayer(QByteArrayView bytes) : m_bytes(bytes)
{
    const RecordReader file(bytes, 0, "the enhanced metafile header");
    if (!file.Has(0, kHeaderMinimum)) {
        file.Fail("fewer bytes than an enhanced metafile header");
    }
    const std::size_t headerSize = file.U32(4);
    if (file.U32(0) != Header || file.U32(40) != kSignature || headerSize < kHeaderMinimum) {
        file.Fail("no enhanced metafile header where one belongs");
    }
    if (headerSize > file.size()) {
        file.Fail("a size that runs past the end of the file");
    }
    // The size the header declares decides where playing ends. Bytes after it are ignored, while a
    // file shorter than it is refused.
    const std::size_t declared = file.U32(48);
    if (declared < headerSize) {
        file.Fail("a file size smaller than the header");
    }
    if (declared > file.size()) {
        file.Fail("a file size larger than the file: the file is cut short");
    }
    m_end = declared;

    const QSizeF device(file.I32(72), file.I32(76));
    const QSizeF millimetres(file.I32(80), file.I32(84));
    QSizeF micrometres;
    // Only headers of 108 bytes or more have the device size in micrometres. In a shorter one
    // these bytes belong to the next record.
    if (headerSize >= 108) {
        micrometres = QSizeF(file.I32(100), file.I32(104));
    }
    // 96 dots an inch is the fallback when the header gives no usable device size.
    m_pixelsPerMillimetre = QSizeF(96 / 25.4, 96 / 25.4);
    if (device.width() > 0 && device.height() > 0) {
        // Micrometres are preferred because whole millimetres are coarser. A device 1920 pixels
        // and 508000 micrometres wide gives 1920 * 1000 / 508000, about 3.78 pixels a millimetre.
        if (micrometres.width() > 0 && micrometres.height() > 0) {
            m_pixelsPerMillimetre = QSizeF(device.width() * 1000 / micrometres.width(),
                                           device.height() * 1000 / micrometres.height());
        } else if (millimetres.width() > 0 && millimetres.height() > 0) {
            m_pixelsPerMillimetre = QSizeF(device.width() / millimetres.width(),
                                           device.height() / millimetres.height());
        }
    }

    const QRectF bounds = RectL(file, 8);
    // Both corners of the frame lie inside the picture.
    const QRectF frame = RectL(file, 24);
    if (frame.width() > 0 && frame.height() > 0) {
        m_frameMillimetres = frame.adjusted(0, 0, 1, 1);
    }

    // Walks the records up to the end record or the end of the data, so a damaged one raises from
    // the constructor and not halfway through a drawing. The frame isn't known yet, and Play hands
    // over the member as it stands.
    GdiContext dryRun(nullptr, QRectF(0, 0, 1, 1));
    Play(dryRun);

    const QRectF &f = m_frameMillimetres;
    if (f.width() > 0 && f.height() > 0) {
        // The frame is counted in hundredths of a millimetre, hence the division by 100. At 3.78
        // pixels a millimetre a frame edge at 5000 lands at pixel 189.
        const double sx = m_pixelsPerMillimetre.width() / 100;
        const double sy = m_pixelsPerMillimetre.height() / 100;
        m_frame =
            QRectF(QPointF(f.left() * sx, f.top() * sy), QPointF(f.right() * sx, f.bottom() * sy));
    } else if (bounds.width() >= 0 && bounds.height() >= 0) {
        // The bounds are already in device pixels and include both corners, so 0 to 0 is one pixel
        // wide. Empty bounds have the right edge below the left one and fall through to what was
        // drawn.
        m_frame = bounds.adjusted(0, 0, 1, 1);
    } else if (!dryRun.DrawnBounds().isEmpty()) {
        m_frame = dryRun.DrawnBounds();
    }
}

namespace {

// A length in pixels as an int: a frame from a damaged header can be far beyond int's range, or
// not a number at all.
int WholePixels(double length)
{
    // The negated test also catches a length that is not a number, for which every comparison is
    // false. The cap of 1e9 still fits in an int.
    if (!(length > 0)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::min(length, 1e9)));
}

} // namespace

// Gives the size at 96 dots an inch, whatever the resolution of the device the file was recorded
// on.
std::optional<QSize> EmfPlayer::NaturalSize() const
{
    const QRectF &f = m_frameMillimetres;
    if (f.width() > 0 && f.height() > 0) {
        // There are 2540 hundredths of a millimetre in an inch, so a frame 5080 wide gives 192
        // pixels.
        return QSize(WholePixels(f.width() / 2540 * 96), WholePixels(f.height() / 2540 * 96));
    }
    // Without a frame in the header, m_frame is in device pixels and is rescaled: at twice 96 dots
    // an inch the factor is 0.5.
    const double sx = 96 / 25.4 / m_pixelsPerMillimetre.width();
    const double sy = 96 / 25.4 / m_pixelsPerMillimetre.height();
    return QSize(WholePixels(std::abs(m_frame.width()) * sx),
                 WholePixels(std::abs(m_frame.height()) * sy));
}

// Can be called again on the same player, as the constructor's own trial run shows. The resolution
// and the frame go to the context before the first record.
void EmfPlayer::Play(GdiContext &context)
{
    context.SetDeviceResolution(m_pixelsPerMillimetre);
    context.SetDeviceFrame(m_frame);
    // Empties the table so that objects from an earlier play can't be found under this one's
    // indexes.
    m_objects.Reset(0);

    std::size_t offset = 0;
    while (offset < m_end) {
        const RecordReader head(
            m_bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(m_end - offset)),
            offset, "a record");
        if (!head.Has(0, 8)) {
            head.Fail("a record header cut off by the end of the file");
        }
        const std::uint32_t type = head.U32(0);
        const std::size_t size = head.U32(4);
        // Also guarantees that the loop moves forward: a size of 0 would read the same record for
        // ever.
        if (size < 8) {
            head.Fail("a size smaller than its own header");
        }
        if (size > head.size()) {
            head.Fail("a size that runs past the end of the file");
        }
        // Ends the play even if the declared data goes on. Data that runs out without this record
        // ends it normally too.
        if (type == Eof) {
            return;
        }
        // The first record is the header, which the constructor has already read. The others are
        // cut to their own size, so the fixed offsets in the handlers count from the record's type
        // field and parameters start at byte 8.
        if (offset > 0) {
            PlayRecord(context, head.Sub(0, size), type);
        }
        offset += size;
    }
}

// Gives a copy of the object, so the caller keeps a valid one even if the slot is changed later.
// An index of 0x80000005 leads to stock object 5, the null brush; a slot with nothing in it gives
// no value.
std::optional<GdiObject> EmfPlayer::Lookup(std::uint32_t index) const
{
    if (index & kStockObject) {
        return Stock(index & ~kStockObject);
    }
    if (const GdiObject *object = m_objects.Find(index)) {
        return *object;
    }
    return std::nullopt;
}

void EmfPlayer::CreateObject(std::uint32_t index, GdiObject object)
{
    // Slot 0 stands for the file itself.
    if (index != 0) {
        m_objects.Put(index, std::move(object));
    }
}

void EmfPlayer::PlayRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    // Each family of records says whether the record was one of its own; those of none
    // (comments, palettes, colour management, the records of later systems) are skipped.
    [[maybe_unused]] const bool known =
        PlayStateRecord(context, r, type) || PlayObjectRecord(context, r, type) ||
        PlayDrawingRecord(context, r, type) || PlayPathRecord(context, r, type) ||
        PlayClipRecord(context, r, type) || PlayOutputRecord(context, r, type);
}

bool EmfPlayer::PlayStateRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case SetWindowExtEx:
        context.SetWindowExt(QSizeF(r.I32(8), r.I32(12)));
        return true;
    case SetWindowOrgEx:
        context.SetWindowOrg(PointL(r, 8));
        return true;
    case SetViewportExtEx:
        context.SetViewportExt(QSizeF(r.I32(8), r.I32(12)));
        return true;
    case SetViewportOrgEx:
        context.SetViewportOrg(PointL(r, 8));
        return true;
    case ScaleViewportExtEx:
        context.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        return true;
    case ScaleWindowExtEx:
        context.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        return true;
    case SetMapMode:
        context.SetMapMode(r.I32(8));
        return true;
    case SetWorldTransform:
        context.SetWorldTransform(Xform(r, 8));
        return true;
    case ModifyWorldTransform:
        // The mode follows the six floats of the matrix: 8 + 24 = 32.
        context.ModifyWorldTransform(Xform(r, 8), static_cast<int>(r.U32(32)));
        return true;
    case SetBkMode:
        context.SetBkMode(r.U32(8));
        return true;
    case SetPolyFillMode:
        context.SetPolyFillMode(r.U32(8));
        return true;
    case SetTextAlign:
        context.SetTextAlign(r.U32(8));
        return true;
    case SetStretchBltMode:
        context.SetStretchBltMode(r.U32(8));
        return true;
    case SetTextColor:
        context.SetTextColor(r.U32(8));
        return true;
    case SetBkColor:
        context.SetBkColor(r.U32(8));
        return true;
    case SetArcDirection:
        context.SetArcDirection(r.U32(8));
        return true;
    case SaveDc:
        context.SaveDc();
        return true;
    case RestoreDc:
        // Read as signed, because a negative number counts back from the latest saved state.
        context.RestoreDc(r.I32(8));
        return true;
    default:
        return false;
    }
}

bool EmfPlayer::PlayObjectRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case SelectObject:
        // An index that names nothing leaves the current selection as it was, and the record still
        // counts as handled.
        if (const std::optional<GdiObject> object = Lookup(r.U32(8))) {
            context.SelectObject(*object);
        }
        return true;
    case DeleteObject:
        m_objects.Delete(r.U32(8));
        return true;
    case CreatePen:
        CreateObject(r.U32(8), ReadLogPen(r, 12, GdiLayout::Emf));
        return true;
    case ExtCreatePen: {
        GdiPen pen;
        // The pen's own fields start at byte 28, after the index and the places and sizes of a
        // bitmap. That bitmap isn't read, so a pen with a patterned brush gets the colour field
        // alone.
        pen.style = r.U32(28);
        pen.width = r.U32(32);
        pen.color = ColorFromRef(r.U32(40));
        if (r.U32(36) == 1) { // a pen drawn with the null brush draws nothing
            pen.style = GdiPen::Null;
        }
        CreateObject(r.U32(8), pen);
        return true;
    }
    case CreateBrushIndirect:
        CreateObject(r.U32(8), ReadLogBrush(r, 12, GdiLayout::Emf));
        return true;
    case CreateMonoBrush:
    case CreateDibPatternBrushPt: {
        const auto usage =
            r.U32(12) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
        GdiBrush brush;
        brush.kind = GdiBrush::Kind::Pattern;
        // The places and sizes of the header and the pixels are counted from the start of the
        // record, which is also where the record's reader starts.
        brush.pattern =
            DibDecoder::Decode(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), usage).image;
        if (type == CreateMonoBrush && !brush.pattern.isNull()) {
            // A monochrome brush takes the text colour for its 0 bits and the background
            // colour for its 1 bits.
            const GdiContext::State &state = context.state();
            QImage mono = brush.pattern.convertToFormat(QImage::Format_Mono);
            mono.setColorTable({state.textColor.rgb(), state.backgroundColor.rgb()});
            brush.pattern = mono.convertToFormat(QImage::Format_RGB32);
        }
        CreateObject(r.U32(8), brush);
        return true;
    }
    case ExtCreateFontIndirectW:
        CreateObject(r.U32(8), ReadLogFont(r, 12, GdiLayout::Emf));
        return true;
    case CreatePalette:
    case CreateColorSpace:
    case CreateColorSpaceW:
        // Nothing is drawn with these, but the slot is filled so that an older object under the
        // same index no longer answers for it.
        CreateObject(r.U32(8), GdiUnused{});
        return true;
    default:
        return false;
    }
}

bool EmfPlayer::PlayDrawingRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    if (PlayPointsRecord(context, r, type)) {
        return true;
    }
    switch (type) {
    case SetPixelV:
        context.SetPixel(PointL(r, 8), ColorFromRef(r.U32(16)));
        return true;
    case MoveToEx:
        context.MoveTo(PointL(r, 8));
        return true;
    case LineTo:
        context.LineTo(PointL(r, 8));
        return true;
    case AngleArc:
        // The centre is followed by an unsigned whole radius and then by two floats, the start
        // angle and the sweep.
        context.AngleArc(PointL(r, 8), r.U32(16), r.F32(20), r.F32(24));
        return true;
    case Ellipse:
        context.Ellipse(RectL(r, 8));
        return true;
    case Rectangle:
        context.Rectangle(RectL(r, 8));
        return true;
    case RoundRect:
        context.RoundRect(RectL(r, 8), QSizeF(r.I32(24), r.I32(28)));
        return true;
    case Arc:
    case Chord:
    case Pie:
    case ArcTo: {
        const GdiContext::ArcKind kind = type == Arc     ? GdiContext::ArcKind::Arc
                                         : type == Chord ? GdiContext::ArcKind::Chord
                                         : type == Pie   ? GdiContext::ArcKind::Pie
                                                         : GdiContext::ArcKind::ArcTo;
        // The box comes first, then the two points that set where the arc begins and ends. The
        // four records share this layout and differ only in how the arc is closed or joined.
        context.Arc(RectL(r, 8), PointL(r, 24), PointL(r, 32), kind);
        return true;
    }
    case FillRgn: {
        const std::uint32_t brushIndex = r.U32(28);
        // Read before the brush is looked up, so damaged region data raises even when the brush is
        // missing.
        const std::vector<QRectF> rects = RegionRects(r, 32, r.U32(24));
        const std::optional<GdiObject> object = Lookup(brushIndex);
        // The record names its own brush, so the selected one is not used. An index that leads to
        // a pen, a font or nothing paints nothing. The pointer refers into the local copy, which
        // has to stay alive until the call is done.
        if (const auto *brush = object ? std::get_if<GdiBrush>(&*object) : nullptr) {
            context.FillRects(rects, *brush);
        }
        return true;
    }
    case PaintRgn:
        // Has no brush index, so its region data starts four bytes earlier than in FillRgn and the
        // selected brush is used.
        context.FillRects(RegionRects(r, 28, r.U32(24)), context.state().brush);
        return true;
    default:
        return false;
    }
}

// The path is built up and kept in the context, between calls. The only value read from these
// records is the clip mode; the bounds that the fill and stroke records carry are not needed.
bool EmfPlayer::PlayPathRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case BeginPath:
        context.BeginPath();
        return true;
    case EndPath:
        context.EndPath();
        return true;
    case CloseFigure:
        context.CloseFigure();
        return true;
    case FillPath:
        context.FillPath();
        return true;
    case StrokeAndFillPath:
        context.StrokeAndFillPath();
        return true;
    case StrokePath:
        context.StrokePath();
        return true;
    case SelectClipPath:
        context.SelectClipPath(static_cast<int>(r.U32(8)));
        return true;
    case AbortPath:
        context.AbortPath();
        return true;
    default:
        return false;
    }
}

bool EmfPlayer::PlayClipRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case OffsetClipRgn:
        context.OffsetClip(PointL(r, 8));
        return true;
    case ExcludeClipRect:
        context.ExcludeClipRect(RectL(r, 8));
        return true;
    case IntersectClipRect:
        context.IntersectClipRect(RectL(r, 8));
        return true;
    case ExtSelectClipRgn:
        // This record has no bounding rectangle in front, so the region size is at byte 8, the
        // mode at 12 and the data at 16.
        context.SelectClipRegion(RegionRects(r, 16, r.U32(8)), static_cast<int>(r.U32(12)));
        return true;
    default:
        return false;
    }
}

bool EmfPlayer::PlayOutputRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    switch (type) {
    case ExtTextOutA:
    case ExtTextOutW:
        DrawText(context, r,
                 type == ExtTextOutW ? TextEncoding::Utf16 : TextEncoding::CharacterSet);
        return true;
    case BitBlt:
    case StretchBlt:
    case SetDiBitsToDevice:
    case StretchDiBits:
        DrawBitmapRecord(context, r, type);
        return true;
    default:
        return false;
    }
}

// Reads a string, its optional rectangle and its optional advances. Places of the string and the
// advances are counted from the start of the record.
void EmfPlayer::DrawText(GdiContext &context, const RecordReader &r, TextEncoding encoding)
{
    const bool wide = encoding == TextEncoding::Utf16;
    const QPointF reference = PointL(r, 36);
    const std::size_t count = r.U32(44);
    const std::size_t stringAt = r.U32(48);
    const std::uint32_t options = r.U32(52);
    std::optional<QRectF> rect;
    // Without a rectangle the place of the advances moves up into the rectangle's position, from
    // byte 72 to 56. Reading the wrong one would take a coordinate for an offset.
    std::size_t dxField = 56;
    if (!(options & kTextNoRect)) {
        rect = RectL(r, 56);
        dxField = 72;
    }
    const std::size_t dxAt = r.U32(dxField);
    QString text;
    if (wide) {
        r.Require(stringAt, count, 2);
        text.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            // Taken one 16-bit unit at a time, so a surrogate pair stays two units and the text
            // length still equals the count that the advances go by.
            text.append(QChar(static_cast<char16_t>(r.U16(stringAt + i * 2))));
        }
    } else {
        // The bytes mean what the currently selected font's character set says, so this depends on
        // the font having been selected by an earlier record.
        text = TextFromCharset(r.Bytes(stringAt, count), context.state().font.charSet);
    }
    // Glyph numbers of the writer's font mean nothing in the fonts here: such text is left out
    // rather than drawn as the wrong letters (its opaque rectangle is still painted).
    if (options & kTextGlyphIndexes) {
        text.clear();
    }
    std::vector<double> advances;
    if (dxAt != 0 && count > 0) {
        // With pairs each entry has an x and a y advance. Only the x part is used, but the step
        // must cover both.
        const std::size_t step = (options & kTextPairs) ? 8 : 4;
        r.Require(dxAt, count, step);
        // Advances are given for each unit of the stored string. Four Shift-JIS bytes that decode
        // to two characters would have four advances for two letters, so they are dropped. The
        // same happens to glyph numbers, whose text was cleared above.
        if (static_cast<qsizetype>(count) == text.size()) {
            for (std::size_t i = 0; i < count; ++i) {
                advances.push_back(r.I32(dxAt + i * step));
            }
        }
    }
    context.TextOut(reference, text, advances, options, rect);
}

// Serves two record layouts: the block transfers, with a transform for the source, and the two
// records that copy straight from a bitmap. In both, a header size of 0 means there is no source
// bitmap and the destination is painted by the raster operation alone.
void EmfPlayer::DrawBitmapRecord(GdiContext &context, const RecordReader &r, std::uint32_t type)
{
    if (type == BitBlt || type == StretchBlt) {
        const QRectF destination(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const std::uint32_t rop = r.U32(40);
        const QTransform sourceTransform = Xform(r, 52);
        const std::size_t bmiSize = r.U32(88);
        if (bmiSize == 0) {
            context.PatternBlit(destination, rop);
            return;
        }
        // A plain BitBlt doesn't scale, so its source has the destination's size. StretchBlt adds
        // a source size of its own at the end of the fixed part.
        QRectF source(r.I32(44), r.I32(48), destination.width(), destination.height());
        if (type == StretchBlt) {
            source.setSize(QSizeF(r.I32(100), r.I32(104)));
        }
        const auto usage =
            r.U32(80) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
        const DibDecoder::Result dib =
            DibDecoder::Decode(r, r.U32(84), bmiSize, r.U32(92), r.U32(96), usage);
        if (sourceTransform.isAffine() && !sourceTransform.isIdentity() &&
            std::isfinite(sourceTransform.m11()) && std::isfinite(sourceTransform.m22()) &&
            std::isfinite(sourceTransform.dx()) && std::isfinite(sourceTransform.dy()) &&
            sourceTransform.determinant() != 0) {
            // The source rectangle is in the logical units of the device it came from and has to
            // be turned into bitmap pixels. A scale of 2, for example, makes 10 by 10 units into
            // 20 by 20 pixels. A matrix with determinant 0 would flatten the rectangle, so it is
            // not applied.
            source = sourceTransform.mapRect(source);
        }
        context.DrawDib(destination, dib, source, GdiContext::SourceRows::FromTop, rop);
        return;
    }
    // StretchDIBits and SetDIBitsToDevice: the source counts pixels of the bitmap, from its
    // bottom row when the bitmap is stored bottom-up.
    QRectF source(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
    const auto usage = r.U32(64) == 1 ? DibColorUsage::PaletteIndexes : DibColorUsage::RgbColors;
    // SetDiBitsToDevice copies pixel for pixel, so the source size stands for the destination too.
    // StretchDiBits replaces both this size and the plain copy operation with its own fields.
    QRectF destination(r.I32(24), r.I32(28), source.width(), source.height());
    std::uint32_t rop = kSrcCopy;
    if (type == StretchDiBits) {
        rop = r.U32(68);
        destination.setSize(QSizeF(r.I32(72), r.I32(76)));
    }
    const std::size_t bmiSize = r.U32(52);
    if (bmiSize == 0) {
        context.PatternBlit(destination, rop);
        return;
    }
    const DibDecoder::Result dib =
        DibDecoder::Decode(r, r.U32(48), bmiSize, r.U32(56), r.U32(60), usage);
    context.DrawDib(destination, dib, source, GdiContext::SourceRows::FromStoredBottom, rop);
}

} // namespace tavelin
