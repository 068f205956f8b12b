/*
 * Keeps a graphics state (mapping, pen, brush, font, clip, current position) and turns drawing
 * calls in logical units into QPainter calls. Points pass through the world transform and the page
 * mapping into device units, then through a stretch that lays the device frame over the target.
 * Shapes become painter paths that either join the open path bracket or are drawn at once; without
 * a painter, drawing only grows the measured device bounds. The clip lives in the state as a
 * region of target pixels and reaches the painter lazily, so code that changes it must clear
 * m_clipApplied. A recorded path can be filled, stroked or made a clip only after its bracket has
 * ended.
 */
#include "gdicontext.h"

#include "sizelimits.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavelin {

namespace {

// The stretch mode that blends pixels; the others pick them.
constexpr std::uint32_t kHalftoneStretch = 4;

// Raster operations the player knows.
constexpr std::uint32_t kRopSrcCopy = 0x00CC0020;
constexpr std::uint32_t kRopSrcAnd = 0x008800C6;
constexpr std::uint32_t kRopSrcPaint = 0x00EE0086;
constexpr std::uint32_t kRopSrcInvert = 0x00660046;
constexpr std::uint32_t kRopSrcErase = 0x00440328;
constexpr std::uint32_t kRopNotSrcCopy = 0x00330008;
constexpr std::uint32_t kRopNotSrcErase = 0x001100A6;
constexpr std::uint32_t kRopMergeCopy = 0x00C000CA;
constexpr std::uint32_t kRopMergePaint = 0x00BB0226;
// From here on the operations do not depend on the source, so DrawBitmap hands them to
// PatternBlit, which needs no image.
constexpr std::uint32_t kRopPatCopy = 0x00F00021;
constexpr std::uint32_t kRopPatInvert = 0x005A0049;
constexpr std::uint32_t kRopDstInvert = 0x00550009;
constexpr std::uint32_t kRopBlackness = 0x00000042;
constexpr std::uint32_t kRopWhiteness = 0x00FF0062;

// The ternary raster operations name their source, pattern and destination use in bits 16-23;
// an operation that does not depend on the source is a pattern blit.
bool UsesSource(std::uint32_t rop)
{
    // The index is a truth table in which the source is bit 1 of the position, so shifting by 2
    // lines up the results with the source set against those with it clear. If the halves differ,
    // the source matters: 0xCC gives 0x33 against 0x00, while 0xF0 gives 0x30 against 0x30.
    const std::uint32_t index = (rop >> 16) & 0xFF;
    return ((index >> 2) & 0x33) != (index & 0x33);
}

bool Finite(double v)
{
    return std::isfinite(v);
}

bool FiniteRect(const QRectF &r)
{
    return Finite(r.x()) && Finite(r.y()) && Finite(r.width()) && Finite(r.height());
}

// Angle of a point on an ellipse's ray, in degrees counterclockwise from three o'clock, the way
// QPainterPath::arcTo counts.
double EllipseAngle(const QRectF &box, QPointF point)
{
    // Dividing by the radii turns the ellipse into a unit circle, so the point need not lie on the
    // ellipse itself; y is negated because it grows downwards. In a box of 200 x 100 at the
    // origin, the point (100, 0) gives atan2(1, 0), which is 90 degrees. The box must have a width
    // and a height, which ArcPath checks first.
    const QPointF c = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    return std::atan2(-(point.y() - c.y()) / ry, (point.x() - c.x()) / rx) * 180 / std::numbers::pi;
}

} // namespace

// With a null painter the context measures instead of drawing. The target is in the painter's
// untransformed pixels.
GdiContext::GdiContext(QPainter *painter, const QRectF &target)
    : m_painter(painter), m_target(target)
{
    // Limits the region to a range that whole-number pixel coordinates can hold; m_target itself
    // keeps the rectangle as given.
    const QRectF clamped = target.intersected(QRectF(-1e6, -1e6, 2e6, 2e6));
    m_targetRegion = QRegion(clamped.toAlignedRect());
    m_state.clip = m_targetRegion;
    // A frame equal to the target makes device units and target pixels the same until a caller
    // sets another frame.
    SetDeviceFrame(target);
    if (m_painter != nullptr) {
        // Paired with the restore in the destructor, so the caller's painter gets back its clip,
        // transform and hints.
        m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing);
        m_painter->setRenderHint(QPainter::TextAntialiasing);
    }
}

GdiContext::~GdiContext()
{
    if (m_painter != nullptr) {
        m_painter->restore();
    }
}

void GdiContext::SetDeviceFrame(const QRectF &frame)
{
    // A frame without width or height gets scale 0, which makes the transform singular, and the
    // drawing methods then skip their work because Usable refuses it. Otherwise the frame's corner
    // lands on the target's: a target at x 10, 200 wide, with a frame at x 5, 50 wide, gives scale
    // 4 and offset 10 - 20 = -10, so x 5 maps to 10.
    const double sx = frame.width() != 0 ? m_target.width() / frame.width() : 0;
    const double sy = frame.height() != 0 ? m_target.height() / frame.height() : 0;
    m_deviceToTarget =
        QTransform(sx, 0, 0, sy, m_target.x() - frame.x() * sx, m_target.y() - frame.y() * sy);
}

void GdiContext::SetDeviceResolution(const QSizeF &pixelsPerMillimetre)
{
    // A zero, negative, NaN or infinite resolution is ignored and the earlier one stays, since the
    // metric and English map modes multiply by it.
    if (pixelsPerMillimetre.width() > 0 && pixelsPerMillimetre.height() > 0 &&
        Finite(pixelsPerMillimetre.width()) && Finite(pixelsPerMillimetre.height())) {
        m_pixelsPerMillimetre = pixelsPerMillimetre;
    }
}

// ---- Objects, modes and colours ----

void GdiContext::SelectObject(const GdiObject &object)
{
    // The state takes a copy, so later changes to the caller's object do not reach it. An object
    // that is not a pen, brush or font changes nothing.
    if (const auto *pen = std::get_if<GdiPen>(&object)) {
        m_state.pen = *pen;
    } else if (const auto *brush = std::get_if<GdiBrush>(&object)) {
        m_state.brush = *brush;
    } else if (const auto *font = std::get_if<GdiFont>(&object)) {
        m_state.font = *font;
    }
}

void GdiContext::SetBkMode(std::uint32_t mode)
{
    // Values other than 1 and 2 leave the mode as it was, which also keeps the cast within the
    // known modes.
    if (mode == 1 || mode == 2) {
        m_state.backgroundMode = static_cast<BackgroundMode>(mode);
    }
}

void GdiContext::SetPolyFillMode(std::uint32_t mode)
{
    if (mode == 1 || mode == 2) {
        m_state.fillRule = mode == 1 ? Qt::OddEvenFill : Qt::WindingFill;
    }
}

void GdiContext::SetStretchBltMode(std::uint32_t mode)
{
    m_state.smoothStretch = mode == kHalftoneStretch;
}

void GdiContext::SetArcDirection(std::uint32_t direction)
{
    // Only 2 selects clockwise; any other value means counterclockwise.
    m_state.clockwise = direction == 2;
}

// ---- Mapping ----

void GdiContext::SetMapMode(int mode)
{
    // The range is checked before the cast because PageTransform switches on the result. The
    // extents and origins stay as they are when the mode changes.
    if (mode < static_cast<int>(MapMode::Text) || mode > static_cast<int>(MapMode::Anisotropic)) {
        return;
    }
    m_state.mapMode = static_cast<MapMode>(mode);
}

void GdiContext::SetWindowExt(QSizeF extent)
{
    // PageTransform divides by this extent, so a zero on either axis rejects the whole call.
    // Negative extents are accepted and mirror their axis.
    if (extent.width() == 0 || extent.height() == 0) {
        return;
    }
    m_state.windowExt = extent;
}

void GdiContext::SetViewportExt(QSizeF extent)
{
    // A zero extent would flatten the page mapping to a line, and nothing could be drawn through
    // it.
    if (extent.width() == 0 || extent.height() == 0) {
        return;
    }
    m_state.viewportExt = extent;
}

void GdiContext::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (xDenom == 0 || yDenom == 0) {
        return;
    }
    // The extent is a floating-point number, so the product cannot overflow an int and fractions
    // survive: 5 scaled by 1/2 is 2.5. A zero numerator gives a zero extent, which the setter
    // ignores.
    SetWindowExt(QSizeF(m_state.windowExt.width() * xNum / xDenom,
                        m_state.windowExt.height() * yNum / yDenom));
}

void GdiContext::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (xDenom == 0 || yDenom == 0) {
        return;
    }
    SetViewportExt(QSizeF(m_state.viewportExt.width() * xNum / xDenom,
                          m_state.viewportExt.height() * yNum / yDenom));
}

void GdiContext::SetWorldTransform(const QTransform &transform)
{
    // An unusable transform is dropped and the previous one stays in force, so m_state.world can
    // always be inverted.
    if (!Usable(transform)) {
        return;
    }
    m_state.world = transform;
}

void GdiContext::ModifyWorldTransform(const QTransform &transform, int mode)
{
    // A mode that matches no case leaves the world transform unchanged.
    switch (static_cast<WorldModify>(mode)) {
    case WorldModify::Identity:
        m_state.world = QTransform();
        return;
    case WorldModify::LeftMultiply:
        // Qt applies the left factor first, so here the new transform acts on points before the
        // current one. With a scale by 2 as the new transform and a shift by 10 as the current
        // one, x = 3 becomes 6 and then 16; RightMultiply would give 13 and then 26.
        SetWorldTransform(transform * m_state.world);
        return;
    case WorldModify::RightMultiply:
        SetWorldTransform(m_state.world * transform);
        return;
    case WorldModify::Set:
        SetWorldTransform(transform);
        return;
    }
}

// Maps page units to device pixels. The fixed modes take their scale from the device resolution
// and have y growing upwards, hence the negative sy; the extents count only in the last two modes,
// the origins in all of them. At 4 pixels per millimetre, 100 LoMetric units are 10 mm, or 40
// pixels.
QTransform GdiContext::PageTransform() const
{
    const QSizeF &ppmm = m_pixelsPerMillimetre;
    double sx = 1;
    double sy = 1;
    switch (m_state.mapMode) {
    case MapMode::Text:
        break;
    case MapMode::LoMetric:
        sx = ppmm.width() * 0.1;
        sy = -ppmm.height() * 0.1;
        break;
    case MapMode::HiMetric:
        sx = ppmm.width() * 0.01;
        sy = -ppmm.height() * 0.01;
        break;
    case MapMode::LoEnglish:
        sx = ppmm.width() * 0.254;
        sy = -ppmm.height() * 0.254;
        break;
    case MapMode::HiEnglish:
        sx = ppmm.width() * 0.0254;
        sy = -ppmm.height() * 0.0254;
        break;
    case MapMode::Twips:
        // A twip is 1/1440 inch, so 1440 of them at 4 pixels per millimetre make 25.4 x 4 = 101.6
        // pixels.
        sx = ppmm.width() * 25.4 / 1440;
        sy = -ppmm.height() * 25.4 / 1440;
        break;
    case MapMode::Isotropic: {
        sx = m_state.viewportExt.width() / m_state.windowExt.width();
        sy = m_state.viewportExt.height() / m_state.windowExt.height();
        // Both axes take the smaller scale so that shapes keep their proportions, while each axis
        // keeps its own sign. A window of 100 x 100 and a viewport of 200 x -300 give 2 and -3,
        // which become 2 and -2.
        const double scale = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(scale, sx);
        sy = std::copysign(scale, sy);
        break;
    }
    case MapMode::Anisotropic:
        sx = m_state.viewportExt.width() / m_state.windowExt.width();
        sy = m_state.viewportExt.height() / m_state.windowExt.height();
        break;
    }
    // The offsets put the window origin exactly on the viewport origin: with window origin 100,
    // scale 2 and viewport origin 10, the offset is -190 and x = 100 maps to 10.
    return QTransform(sx, 0, 0, sy, m_state.viewportOrg.x() - m_state.windowOrg.x() * sx,
                      m_state.viewportOrg.y() - m_state.windowOrg.y() * sy);
}

QTransform GdiContext::LogicalToDevice() const
{
    // The world transform comes first and the page mapping second; swapping the factors would
    // apply rotations and shifts in the wrong units.
    return m_state.world * PageTransform();
}

QTransform GdiContext::FullTransform() const
{
    return LogicalToDevice() * m_deviceToTarget;
}

// Tells whether a transform can be drawn through: its entries are finite and at most 1e12 in size,
// and its determinant is not practically zero, so it has an inverse and does not flatten shapes.
// Callers skip their work when it returns false.
bool GdiContext::Usable(const QTransform &t) const
{
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double v : values) {
        if (!Finite(v) || std::abs(v) > 1e12) {
            return false;
        }
    }
    const double det = t.m11() * t.m22() - t.m12() * t.m21();
    return std::abs(det) > 1e-18;
}

// ---- Saved states ----

void GdiContext::SaveDc()
{
    // A file that saves more states than the limit loses the oldest ones first.
    if (m_saved.size() >= limits::kMetafileSavedStates) {
        m_saved.pop_front();
    }
    // The copy holds everything in m_state, including the clip and the current position. The
    // recorded path and the device frame are kept outside it and are not saved.
    m_saved.push_back(m_state);
}

void GdiContext::RestoreDc(int which)
{
    // Ends up as the index of the state to restore and also as the number of states that remain.
    // With five saved, -2 gives 3: the fourth state comes back and three stay. A positive number
    // counts from 1, so 2 gives index 1. Zero or a number beyond the stack changes nothing.
    std::size_t keep = 0;
    if (which < 0) {
        // Widening before the negation matters for the smallest int, whose negation does not fit
        // in an int.
        const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(which));
        if (back > m_saved.size()) {
            return;
        }
        keep = m_saved.size() - back;
    } else if (which > 0) {
        if (static_cast<std::size_t>(which) > m_saved.size()) {
            return;
        }
        keep = static_cast<std::size_t>(which) - 1;
    } else {
        return;
    }
    m_state = m_saved[keep];
    // Drops the restored state along with those saved after it, so it must follow the copy above.
    m_saved.resize(keep);
    // The restored state brings its own clip, which the painter has not been given yet.
    m_clipApplied = false;
}

// ---- Drawing ----

void GdiContext::Note(const QRectF &deviceRect)
{
    if (!FiniteRect(deviceRect)) {
        return;
    }
    // A rectangle with neither width nor height counts as null and adds nothing to the union,
    // which is why SetPixel and TextOut note 1 x 1 rectangles for bare points.
    m_bounds = m_bounds.isNull() ? deviceRect : m_bounds.united(deviceRect);
}

void GdiContext::AddToPath(const QPainterPath &logicalPath, Figure figure)
{
    // Points are mapped when they are recorded, so a later change of mapping does not move what is
    // already in the path.
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    const QPainterPath mapped = toDevice.map(logicalPath);
    if (figure == Figure::Continued) {
        // connectPath turns the piece's opening move into a line, so the figure goes on; addPath
        // keeps the move and starts a separate figure.
        m_path.connectPath(mapped);
    } else {
        m_path.addPath(mapped);
    }
}

void GdiContext::DrawLogical(const QPainterPath &path, Paint paint)
{
    // Inside a bracket the paint is dropped: the call that later uses the path decides whether it
    // is filled or stroked.
    if (InPath()) {
        AddToPath(path, Figure::New);
        return;
    }
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    DrawDevice(toDevice.map(path), paint);
}

// Takes a path already in device units, either from DrawLogical or from a finished bracket.
// Without a painter it records the control points' bounds, which may exceed the curve itself and
// leave out the pen's width.
void GdiContext::DrawDevice(const QPainterPath &devicePath, Paint paint)
{
    if (m_painter == nullptr) {
        Note(devicePath.controlPointRect());
        return;
    }
    const QTransform full = FullTransform();
    if (!Usable(full) || !Usable(m_deviceToTarget)) {
        return;
    }
    // Must come before setTransform, because ApplyClip may reset the painter's transform to
    // identity.
    ApplyClip();
    m_painter->setTransform(m_deviceToTarget);
    m_painter->setPen(paint == Paint::Fill ? QPen(Qt::NoPen) : MakePen(full));
    // The brush is built for the very transform the painter has just been given, so that patterns
    // can cancel it out.
    m_painter->setBrush(paint == Paint::Stroke ? QBrush(Qt::NoBrush) : MakeBrush(m_deviceToTarget));
    m_painter->setBackground(m_state.backgroundColor);
    m_painter->setBackgroundMode(
        m_state.backgroundMode == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawPath(devicePath);
}

QPen GdiContext::MakePen(const QTransform &full) const
{
    const GdiPen &gdi = m_state.pen;
    const std::uint32_t style = gdi.style & GdiPen::StyleMask;
    // A style beyond InsideFrame draws no outline, the same as the null pen.
    if (style == GdiPen::Null || style > GdiPen::InsideFrame) {
        return QPen(Qt::NoPen);
    }
    // The length of the mapped x unit vector, so a rotation does not change pen widths. At scale
    // 2, a width of 3 becomes 6 pixels, and a width of 0 becomes the minimum of 1.
    const double scale = std::hypot(full.m11(), full.m12());
    // Qt takes pen widths below 32768 pixels only.
    const double width = std::clamp(std::abs(gdi.width) * scale, 1.0, 16384.0);
    QPen pen(gdi.color);
    // The width is already in target pixels; a pen that is not cosmetic would be scaled again by
    // the painter's transform.
    pen.setCosmetic(true);
    pen.setWidthF(width);
    if (width <= 1.5) {
        pen.setCapStyle(Qt::FlatCap);
    } else {
        switch (gdi.style & GdiPen::EndCapMask) {
        case GdiPen::EndCapSquare:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case GdiPen::EndCapFlat:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
            break;
        }
    }
    switch (gdi.style & GdiPen::JoinMask) {
    case GdiPen::JoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case GdiPen::JoinMiter:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // Thin pens dash in pixels; wide ones only when they are geometric, in multiples of width.
    const bool thin = width <= 1.5;
    // Wide pens that are not geometric leave here and stay solid whatever their dash style says.
    if (!thin && !(gdi.style & GdiPen::Geometric)) {
        return pen;
    }
    // Qt counts dash lengths in pen widths, so {18, 6} on a 1 pixel pen is 18 pixels on and 6 off,
    // and {3, 1} on a 10 pixel pen is 30 on and 10 off. Styles without a case stay solid.
    switch (style) {
    case GdiPen::Dash:
        pen.setDashPattern(thin ? QList<qreal>{18, 6} : QList<qreal>{3, 1});
        break;
    case GdiPen::Dot:
        pen.setDashPattern(thin ? QList<qreal>{3, 3} : QList<qreal>{1, 1});
        break;
    case GdiPen::DashDot:
        pen.setDashPattern(thin ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1});
        break;
    case GdiPen::DashDotDot:
        pen.setDashPattern(thin ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1});
        break;
    default:
        break;
    }
    return pen;
}

// Builds the selected brush for a painter that will draw with painterTransform. The argument must
// match the transform in force when the brush is used, or patterns would scale and shift with the
// mapping.
QBrush GdiContext::MakeBrush(const QTransform &painterTransform) const
{
    const GdiBrush &gdi = m_state.brush;
    switch (gdi.kind) {
    case GdiBrush::Kind::Null:
        return QBrush(Qt::NoBrush);
    case GdiBrush::Kind::Solid:
        return QBrush(gdi.color);
    case GdiBrush::Kind::Hatched: {
        // Qt names its diagonals the other way round: its forward diagonal runs downwards.
        static constexpr Qt::BrushStyle Styles[] = {Qt::HorPattern,   Qt::VerPattern,
                                                    Qt::FDiagPattern, Qt::BDiagPattern,
                                                    Qt::CrossPattern, Qt::DiagCrossPattern};
        // An unknown hatch number falls back to horizontal lines instead of reading past the
        // table.
        const int index = gdi.hatch >= 0 && gdi.hatch < 6 ? gdi.hatch : 0;
        return QBrush(gdi.color, Styles[index]);
    }
    case GdiBrush::Kind::Pattern: {
        // A pattern brush without an image paints in its plain colour.
        if (gdi.pattern.isNull()) {
            return QBrush(gdi.color);
        }
        QBrush brush(gdi.pattern);
        // Patterns repeat in device pixels from the target's corner, whatever the mapping.
        bool invertible = false;
        const QTransform inverse = painterTransform.inverted(&invertible);
        if (invertible) {
            // The painter applies its own transform after the brush's, so the inverse cancels it
            // and only the shift to the target's corner remains.
            brush.setTransform(QTransform::fromTranslate(m_target.x(), m_target.y()) * inverse);
        }
        return brush;
    }
    }
    return QBrush(Qt::NoBrush);
}

void GdiContext::MoveTo(QPointF point)
{
    // The position is kept in logical units, so it follows later changes of mapping, whereas the
    // point added to an open path is fixed in device units now.
    m_state.position = point;
    if (InPath()) {
        const QTransform toDevice = LogicalToDevice();
        if (Usable(toDevice)) {
            m_path.moveTo(toDevice.map(point));
        }
    }
}

void GdiContext::LineTo(QPointF point)
{
    QPolygonF line;
    line << point;
    PolylineTo(line);
}

void GdiContext::Polyline(const QPolygonF &points)
{
    // A single point makes no line. Unlike PolylineTo, this neither uses nor moves the current
    // position.
    if (points.size() < 2) {
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::PolylineTo(const QPolygonF &points)
{
    if (points.isEmpty()) {
        return;
    }
    QPainterPath path(m_state.position);
    for (const QPointF &p : points) {
        path.lineTo(p);
    }
    // Updated only after the path has been started from the old position, and before the bracket
    // is checked, so it moves in both cases.
    m_state.position = points.back();
    if (InPath()) {
        AddToPath(path, Figure::Continued);
        return;
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::PolyBezier(const QPolygonF &points)
{
    if (points.size() < 4) {
        return;
    }
    QPainterPath path(points[0]);
    // The first point starts the curve and each further three make one segment; leftovers are
    // ignored. With 8 points the loop runs for i = 1 and 4, and the last point goes unused.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3) {
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::PolyBezierTo(const QPolygonF &points)
{
    if (points.size() < 3) {
        return;
    }
    QPainterPath path(m_state.position);
    qsizetype i = 0;
    for (; i + 2 < points.size(); i += 3) {
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    }
    // After the loop i is the number of points used, so i - 1 is the end of the last curve: with 7
    // points i stops at 6 and the position becomes points[5]. The size check above guarantees at
    // least one curve.
    m_state.position = points[i - 1];
    if (InPath()) {
        AddToPath(path, Figure::Continued);
        return;
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::PolyDraw(const QPolygonF &points, const std::vector<std::uint8_t> &types)
{
    QPainterPath path(m_state.position);
    // Points without a type, or types without a point, are ignored.
    const qsizetype count = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    for (qsizetype i = 0; i < count; ++i) {
        // Bits 1 and 2 choose the kind of point: both set is a move, only 0x04 starts a curve of
        // three points, anything else is a line. Bit 0 is tested separately below and closes the
        // figure.
        const std::uint8_t type = types[static_cast<std::size_t>(i)] & 0x06;
        if (type == 0x06) {
            path.moveTo(points[i]);
        } else if (type == 0x04) {
            // A curve cut short by the end of the list stops the drawing; what came before it is
            // kept.
            if (i + 2 >= count) {
                break;
            }
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // Steps to the curve's end point, so that the close flag and the new position are read
            // from that point and not from the first control point.
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if (types[static_cast<std::size_t>(i)] & 0x01) {
            path.closeSubpath();
        }
        m_state.position = points[i];
    }
    if (InPath()) {
        AddToPath(path, Figure::Continued);
        return;
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::Polygon(const QPolygonF &points)
{
    if (points.size() < 2) {
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    // addPolygon leaves the outline open, so without this the stroke would miss the last edge.
    path.closeSubpath();
    path.setFillRule(m_state.fillRule);
    DrawLogical(path, Paint::StrokeAndFill);
}

void GdiContext::PolyPolygon(const std::vector<QPolygonF> &polygons)
{
    // The polygons share one path so that the fill rule works across them: under the odd-even
    // rule, a square inside another one becomes a hole.
    QPainterPath path;
    for (const QPolygonF &polygon : polygons) {
        if (polygon.size() < 2) {
            continue;
        }
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    path.setFillRule(m_state.fillRule);
    DrawLogical(path, Paint::StrokeAndFill);
}

void GdiContext::PolyPolyline(const std::vector<QPolygonF> &polylines)
{
    QPainterPath path;
    for (const QPolygonF &polyline : polylines) {
        if (polyline.size() >= 2) {
            path.addPolygon(polyline);
        }
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::Rectangle(const QRectF &box)
{
    QPainterPath path;
    path.addRect(box.normalized());
    DrawLogical(path, Paint::StrokeAndFill);
}

void GdiContext::RoundRect(const QRectF &box, QSizeF corner)
{
    QPainterPath path;
    // The corner is the full width and height of the rounding ellipse, while Qt wants radii: a
    // corner of 20 x 10 gives 10 and 5.
    path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    DrawLogical(path, Paint::StrokeAndFill);
}

void GdiContext::Ellipse(const QRectF &box)
{
    QPainterPath path;
    path.addEllipse(box.normalized());
    DrawLogical(path, Paint::StrokeAndFill);
}

// Builds the arc in logical units between the rays from the box's centre through start and end. A
// box without area yields an empty path, which also keeps EllipseAngle from dividing by zero.
QPainterPath GdiContext::ArcPath(const QRectF &rawBox, QPointF start, QPointF end,
                                 ArcKind kind) const
{
    const QRectF box = rawBox.normalized();
    QPainterPath path;
    if (box.width() <= 0 || box.height() <= 0) {
        return path;
    }
    const double from = EllipseAngle(box, start);
    const double to = EllipseAngle(box, end);
    // The angles lie between -180 and 180, so adding 720 keeps the dividend positive and the
    // remainder is the counterclockwise turn from start to end. From 90 to 0 degrees it is 630 mod
    // 360 = 270.
    double sweep = std::fmod(to - from + 720, 360);
    if (sweep <= 1e-9) {
        sweep = 360;
    }
    // Arcs run counterclockwise on the device unless the direction says otherwise; a mapping
    // that mirrors turns the logical direction round.
    const QTransform toDevice = LogicalToDevice();
    const bool mirrored = toDevice.determinant() < 0;
    if (m_state.clockwise != mirrored) {
        // Goes between the same two rays the other way round: 270 counterclockwise becomes -90, a
        // quarter turn clockwise.
        sweep -= 360;
    }
    if (kind == ArcKind::Pie) {
        path.moveTo(box.center());
        // Because the path already stands at the centre, arcTo first draws the radius to the arc's
        // start; closing adds the other radius.
        path.arcTo(box, from, sweep);
        path.closeSubpath();
        return path;
    }
    if (kind == ArcKind::ArcTo) {
        // Starting from the current position makes arcTo join it to the arc with a line.
        path.moveTo(m_state.position);
        path.arcTo(box, from, sweep);
        return path;
    }
    // Moves to the arc's start without drawing, so that a plain arc or chord gets no line leading
    // into it.
    path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (kind == ArcKind::Chord) {
        path.closeSubpath();
    }
    return path;
}

void GdiContext::Arc(const QRectF &box, QPointF start, QPointF end, ArcKind kind)
{
    const QPainterPath path = ArcPath(box, start, end, kind);
    if (kind == ArcKind::ArcTo) {
        // An empty path comes from a box without area; the current position then stays where it
        // was.
        if (path.elementCount() > 0) {
            m_state.position = path.currentPosition();
        }
        if (InPath()) {
            AddToPath(path, Figure::Continued);
            return;
        }
    }
    DrawLogical(path, kind == ArcKind::Arc || kind == ArcKind::ArcTo ? Paint::Stroke
                                                                     : Paint::StrokeAndFill);
}

void GdiContext::AngleArc(QPointF center, double radius, double startAngle, double sweepAngle)
{
    if (!Finite(radius) || !Finite(startAngle) || !Finite(sweepAngle)) {
        return;
    }
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_state.position);
    // arcTo joins the current position to the arc's start with a line. The sweep is limited to ten
    // turns either way.
    path.arcTo(box, startAngle, std::clamp(sweepAngle, -3600.0, 3600.0));
    m_state.position = path.currentPosition();
    if (InPath()) {
        AddToPath(path, Figure::Continued);
        return;
    }
    DrawLogical(path, Paint::Stroke);
}

void GdiContext::SetPixel(QPointF point, const QColor &color)
{
    if (InPath()) {
        return;
    }
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    if (m_painter == nullptr) {
        Note(QRectF(toDevice.map(point), QSizeF(1, 1)));
        return;
    }
    const QTransform full = FullTransform();
    if (!Usable(full)) {
        return;
    }
    const QPointF at = full.map(point);
    // Pixels more than about one pixel outside the target's bounds are skipped before the painter
    // is touched; the clip takes care of the rest.
    if (!m_targetRegion.boundingRect().adjusted(-1, -1, 1, 1).contains(at.toPoint())) {
        return;
    }
    ApplyClip();
    // Painting in target pixels keeps the mark at one pixel however far the picture is enlarged.
    m_painter->setTransform(QTransform());
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The pixel nearest the point, so that a mapping a hair off whole pixels still hits it.
    m_painter->fillRect(QRectF(std::round(at.x()), std::round(at.y()), 1, 1), color);
}

// ---- Text ----

void GdiContext::TextOut(QPointF reference, const QString &text,
                         const std::vector<double> &advances, std::uint32_t options,
                         const std::optional<QRectF> &rect)
{
    if (InPath()) {
        return;
    }
    const bool updateCp = (m_state.textAlign & kAlignUpdateCp) != 0;
    // With the update flag set, the text starts at the current position and the reference point is
    // ignored.
    const QPointF origin = updateCp ? m_state.position : reference;
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    if (m_painter == nullptr) {
        // Measuring notes only the text's origin and, if it is opaque, its rectangle; the extent
        // of the characters is not counted.
        Note(QRectF(toDevice.map(origin), QSizeF(1, 1)));
        if (rect && (options & kTextOpaque)) {
            Note(toDevice.mapRect(*rect));
        }
        return;
    }
    const QTransform full = FullTransform();
    if (!Usable(full)) {
        return;
    }
    ApplyClip();
    // The opaque rectangle is painted before the check for empty text, so a call without
    // characters can still fill an area. Mapping it as a path keeps it right under rotation.
    if (rect && (options & kTextOpaque)) {
        QPainterPath box;
        box.addRect(rect->normalized());
        m_painter->setTransform(QTransform());
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->fillPath(full.map(box), m_state.backgroundColor);
    }
    if (text.isEmpty()) {
        return;
    }
    const std::optional<TextFont> font = MakeTextFont(full);
    if (!font) {
        return;
    }
    const double sx = std::hypot(full.m11(), full.m12());
    const TextLayout layout = LayOutText(text, advances, *font, sx, full.map(origin));
    PaintText(text, *font, layout, options, rect, full);

    if (updateCp) {
        // Turns the width from font units into target pixels and then into logical units: a total
        // of 50 with toText 1.2 and sx 2 moves the position by 30. Right-aligned text moves it
        // left, and centred text does not move it.
        const double logical = layout.total * font->toText / (sx > 0 ? sx : 1);
        const std::uint32_t horizontal = m_state.textAlign & kAlignCenter;
        if (horizontal == 0) {
            m_state.position.rx() += logical;
        } else if (horizontal == kAlignRight) {
            m_state.position.rx() -= logical;
        }
    }
}

// Picks a font for the selected GdiFont at the size it has on the target, together with the scales
// that make up for whole pixel sizes and a requested character width. Returns nothing for text too
// small to draw.
std::optional<GdiContext::TextFont> GdiContext::MakeTextFont(const QTransform &full) const
{
    const double sx = std::hypot(full.m11(), full.m12());
    const double sy = std::hypot(full.m21(), full.m22());
    const GdiFont &gdi = m_state.font;
    QFont font(gdi.face.isEmpty() ? QStringLiteral("Sans Serif") : gdi.face);
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(gdi.weight == 0 ? 400 : gdi.weight, 1, 1000)));
    font.setItalic(gdi.italic);
    font.setUnderline(gdi.underline);
    font.setStrikeOut(gdi.strikeOut);
    double em = 0;
    // A negative height is the em itself, so -12 at scale 2 gives 24 pixels. A positive height is
    // the whole cell, ascent plus descent, so a probe at 100 pixels measures the face: a height of
    // 24 with a probe cell of 120 gives an em of 20.
    if (gdi.height < 0) {
        em = -static_cast<double>(gdi.height) * sy;
    } else if (gdi.height > 0) {
        QFont probe(font);
        probe.setPixelSize(100);
        const QFontMetricsF probeMetrics(probe);
        const double cell = probeMetrics.ascent() + probeMetrics.descent();
        em = cell > 0 ? gdi.height * sy * 100 / cell : gdi.height * sy;
    } else {
        // Without a height the em is 13 device pixels, scaled to the target like everything else
        // on the device.
        em = 13 * std::abs(m_deviceToTarget.m22());
    }
    // Written as a negation so that a NaN size is refused as well.
    if (!(em >= 0.5)) {
        return std::nullopt;
    }
    em = std::min(em, 2000.0);
    // Qt takes whole pixel sizes; the rest of the em is a scaling of the text.
    const int pixels = std::max(1, static_cast<int>(std::lround(em)));
    font.setPixelSize(pixels);
    // An em of 10.4 is set at 10 pixels, which leaves 1.04 to be made up by scaling.
    const double residual = em / pixels;
    const QFontMetricsF metrics(font);
    double stretch = 1;
    if (gdi.width != 0) {
        const double average = metrics.averageCharWidth();
        if (average > 0) {
            // Compares the requested average character width with the font's own: width 6 at scale
            // 2 wants 12 pixels, and a font averaging 8 with residual 1 is stretched by 1.5. The
            // sign of the width is ignored.
            stretch = std::clamp(std::abs(gdi.width) * sx / (average * residual), 0.05, 20.0);
        }
    }
    return TextFont{font, metrics, stretch * residual, residual};
}

GdiContext::TextLayout GdiContext::LayOutText(const QString &text,
                                              const std::vector<double> &advances,
                                              const TextFont &font, double sx, QPointF at) const
{
    const QFontMetricsF &metrics = font.metrics;
    TextLayout layout;
    if (!advances.empty()) {
        for (double a : advances) {
            // Advances arrive in logical units, but the placement will scale by toText, so that
            // factor is divided out here: 10 at sx 2 and toText 1.25 is stored as 16.
            layout.steps.push_back(a * sx / font.toText);
        }
        // Characters without an advance of their own take the font's.
        for (qsizetype i = static_cast<qsizetype>(layout.steps.size()); i < text.size(); ++i) {
            // Afterwards there is at least one step for each UTF-16 unit of the text, which
            // PaintText relies on when it indexes them.
            layout.steps.push_back(metrics.horizontalAdvance(text.at(i)));
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Only the steps that belong to characters count; there may be more advances than
            // text.
            layout.total += layout.steps[static_cast<std::size_t>(i)];
        }
    } else {
        layout.total = metrics.horizontalAdvance(text);
    }

    // Qt applies these in reverse order: the text is scaled, then turned, then moved to its
    // origin. The escapement is in tenths of a degree counterclockwise while Qt turns clockwise,
    // so 900 becomes rotate(-90) and the text runs upwards.
    layout.placement.translate(at.x(), at.y());
    layout.placement.rotate(-m_state.font.escapement / 10.0);
    layout.placement.scale(font.toText, font.residual);

    const std::uint32_t horizontal = m_state.textAlign & kAlignCenter;
    // kAlignCenter covers both horizontal bits and so serves as the mask; kAlignBaseline does the
    // same for the vertical ones below.
    if (horizontal == kAlignCenter) {
        layout.x0 = -layout.total / 2;
    } else if (horizontal == kAlignRight) {
        layout.x0 = -layout.total;
    }
    // Top alignment is the default: the baseline lies one ascent below the reference point. Bottom
    // alignment raises it by the descent so that the cell ends at the point.
    layout.baseline = metrics.ascent();
    const std::uint32_t vertical = m_state.textAlign & kAlignBaseline;
    if (vertical == kAlignBaseline) {
        layout.baseline = 0;
    } else if (vertical == kAlignBottom) {
        layout.baseline = -metrics.descent();
    }
    return layout;
}

void GdiContext::PaintText(const QString &text, const TextFont &font, const TextLayout &layout,
                           std::uint32_t options, const std::optional<QRectF> &rect,
                           const QTransform &full)
{
    const QFontMetricsF &metrics = font.metrics;
    // The saved state brings back the clip that ApplyClip set, so m_clipApplied stays true to the
    // painter after the text's own clip is gone.
    m_painter->save();
    if (rect && (options & kTextClipped)) {
        QPainterPath box;
        box.addRect(rect->normalized());
        m_painter->setTransform(QTransform());
        m_painter->setClipPath(full.map(box), Qt::IntersectClip);
    }
    m_painter->setTransform(layout.placement);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_state.backgroundMode == BackgroundMode::Opaque) {
        m_painter->fillRect(QRectF(layout.x0, layout.baseline - metrics.ascent(), layout.total,
                                   metrics.ascent() + metrics.descent()),
                            m_state.backgroundColor);
    }
    m_painter->setFont(font.font);
    m_painter->setPen(m_state.textColor);
    // The whole cell was filled above if the mode is opaque; letting Qt fill behind each piece
    // could cover parts of the characters before it.
    m_painter->setBackgroundMode(Qt::TransparentMode);
    if (layout.steps.empty()) {
        m_painter->drawText(QPointF(layout.x0, layout.baseline), text);
    } else {
        double x = layout.x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype length = 1;
            // A surrogate pair must be drawn as one string, since its halves are no characters by
            // themselves. Both halves' steps are still added to x.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
                length = 2;
            }
            m_painter->drawText(QPointF(x, layout.baseline), text.mid(i, length));
            for (qsizetype k = 0; k < length; ++k) {
                x += layout.steps[static_cast<std::size_t>(i + k)];
            }
            i += length - 1;
        }
    }
    m_painter->restore();
}

// ---- Bitmaps ----

void GdiContext::DrawBitmap(const QRectF &destination, const QImage &image, const QRectF &source,
                            std::uint32_t rasterOperation)
{
    if (InPath() || !FiniteRect(destination)) {
        return;
    }
    // Checked before the image, because these operations are valid with a null image or an empty
    // source.
    if (!UsesSource(rasterOperation)) {
        PatternBlit(destination, rasterOperation);
        return;
    }
    if (image.isNull() || source.width() == 0 || source.height() == 0 || destination.width() == 0 ||
        destination.height() == 0) {
        return;
    }
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    if (m_painter == nullptr) {
        Note(toDevice.mapRect(destination.normalized()));
        return;
    }
    const QTransform full = FullTransform();
    if (!Usable(full)) {
        return;
    }
    // Maps image pixels onto the destination. A negative size mirrors the picture: a source 100
    // wide drawn at x 10 with width -200 gives scale -2, so its left edge lands at 10 and its
    // right edge at -190.
    const double sx = destination.width() / source.width();
    const double sy = destination.height() / source.height();
    const QTransform imageToLogical(sx, 0, 0, sy, destination.x() - source.x() * sx,
                                    destination.y() - source.y() * sy);
    const QTransform placement = imageToLogical * full;
    if (!Usable(placement)) {
        return;
    }
    // Plain copies and operations without a case of their own are drawn normally, honouring the
    // image's alpha.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rasterOperation) {
    case kRopSrcAnd:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case kRopSrcPaint:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case kRopSrcInvert:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case kRopSrcErase:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case kRopNotSrcCopy:
        mode = QPainter::RasterOp_NotSource;
        break;
    case kRopNotSrcErase:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case kRopMergePaint:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case kRopSrcCopy:
    case kRopMergeCopy:
    default:
        break;
    }
    ApplyClip();
    m_painter->setTransform(placement);
    m_painter->setCompositionMode(mode);
    // Set for each bitmap, because the painter keeps the hint and the stretch mode may have
    // changed since the last one.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothStretch);
    // The source rectangle serves as both target and source because the placement already maps
    // image pixels to the target.
    m_painter->drawImage(source, image, source);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiContext::DrawDib(const QRectF &destination, const DibDecoder::Result &dib, QRectF source,
                         SourceRows rows, std::uint32_t rasterOperation)
{
    if (rows == SourceRows::FromStoredBottom && dib.bottomUp && !dib.image.isNull()) {
        // The source counts its rows from the bottom of the picture while the image counts from
        // the top. In an image 100 high, a source at y 10 with height 30 begins at row 60.
        source.moveTop(dib.image.height() - source.y() - source.height());
    }
    DrawBitmap(destination, dib.image, source, rasterOperation);
}

void GdiContext::PatternBlit(const QRectF &destination, std::uint32_t rasterOperation)
{
    if (InPath() || !FiniteRect(destination)) {
        return;
    }
    QPainterPath path;
    path.addRect(destination.normalized());
    const QTransform toDevice = LogicalToDevice();
    if (!Usable(toDevice)) {
        return;
    }
    if (m_painter == nullptr) {
        Note(toDevice.mapRect(destination.normalized()));
        return;
    }
    QBrush brush;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rasterOperation) {
    case kRopPatCopy:
        brush = MakeBrush(m_deviceToTarget);
        break;
    case kRopPatInvert:
        brush = MakeBrush(m_deviceToTarget);
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case kRopDstInvert:
        // The mode inverts what is already there whatever the colour; the brush is only needed so
        // that the path covers its area.
        brush = QBrush(Qt::white);
        mode = QPainter::RasterOp_NotDestination;
        break;
    case kRopBlackness:
        brush = QBrush(Qt::black);
        break;
    case kRopWhiteness:
        brush = QBrush(Qt::white);
        break;
    default:
        // An operation not listed here paints nothing.
        return;
    }
    if (!Usable(FullTransform()) || !Usable(m_deviceToTarget)) {
        return;
    }
    ApplyClip();
    m_painter->setTransform(m_deviceToTarget);
    m_painter->setCompositionMode(mode);
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(brush);
    m_painter->setBackground(m_state.backgroundColor);
    m_painter->setBackgroundMode(
        m_state.backgroundMode == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->drawPath(toDevice.map(path));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiContext::FillRects(const std::vector<QRectF> &rects, const GdiBrush &brush)
{
    if (InPath()) {
        return;
    }
    QPainterPath path;
    for (const QRectF &r : rects) {
        path.addRect(r.normalized());
    }
    const GdiBrush selected = m_state.brush;
    // DrawLogical fills with the selected brush, so the given one is swapped in for the call and
    // the old one put back afterwards.
    m_state.brush = brush;
    DrawLogical(path, Paint::Fill);
    m_state.brush = selected;
}

// ---- Clipping ----

QRegion GdiContext::TargetRegion(const QPainterPath &targetPath) const
{
    // Only the part over the target matters, and the region works in whole pixels.
    QPainterPath bounds;
    // The margin keeps the edges of a cut path outside the target, where the final intersection
    // removes them.
    bounds.addRect(QRectF(m_targetRegion.boundingRect()).adjusted(-2, -2, 2, 2));
    const QRectF pathBounds = targetPath.controlPointRect();
    // An empty region results for coordinates that are not finite; what that does to the clip
    // depends on the caller's mode.
    if (!FiniteRect(pathBounds)) {
        return {};
    }
    QPainterPath inside = targetPath;
    // Cutting large paths down first keeps the coordinates small enough for the whole-number
    // polygon below; paths that already fit skip the costly intersection.
    if (!bounds.contains(pathBounds)) {
        inside = targetPath.intersected(bounds);
    }
    // The intersection is a new path and does not carry over the original's fill rule.
    inside.setFillRule(targetPath.fillRule());
    const QPolygon polygon = inside.toFillPolygon().toPolygon();
    return QRegion(polygon, targetPath.fillRule()).intersected(m_targetRegion);
}

void GdiContext::CombineClip(const QRegion &region, RegionMode mode)
{
    QRegion &clip = m_state.clip;
    switch (mode) {
    case RegionMode::And:
        clip = clip.intersected(region);
        break;
    case RegionMode::Or:
        clip = clip.united(region);
        break;
    case RegionMode::Xor:
        clip = clip.xored(region);
        break;
    case RegionMode::Diff:
        clip = clip.subtracted(region);
        break;
    case RegionMode::Copy:
        clip = region;
        break;
    }
    // Holds the clip within the target in every mode, whatever region was passed in.
    clip = clip.intersected(m_targetRegion);
    m_clipApplied = false;
}

void GdiContext::IntersectClipRect(const QRectF &rect)
{
    const QTransform full = FullTransform();
    if (!Usable(full) || !FiniteRect(rect)) {
        return;
    }
    QPainterPath path;
    path.addRect(rect.normalized());
    // The rectangle is logical, so it goes through the full transform. Under a rotation it becomes
    // a slanted shape and not its bounding box.
    CombineClip(TargetRegion(full.map(path)), RegionMode::And);
}

void GdiContext::ExcludeClipRect(const QRectF &rect)
{
    const QTransform full = FullTransform();
    if (!Usable(full) || !FiniteRect(rect)) {
        return;
    }
    QPainterPath path;
    path.addRect(rect.normalized());
    CombineClip(TargetRegion(full.map(path)), RegionMode::Diff);
}

void GdiContext::OffsetClip(QPointF offset)
{
    const QTransform full = FullTransform();
    if (!Usable(full)) {
        return;
    }
    // An offset is a distance, so the mapped origin is subtracted to remove the transform's shift:
    // with scale 2 and shift 10, an offset of 5 gives 20 - 10 = 10.
    const QPointF shift = full.map(offset) - full.map(QPointF(0, 0));
    if (!Finite(shift.x()) || !Finite(shift.y()) || std::abs(shift.x()) > 1e6 ||
        std::abs(shift.y()) > 1e6) {
        return;
    }
    // The moved region already stems from the current clip, so it replaces it; CombineClip then
    // trims it to the target.
    CombineClip(m_state.clip.translated(static_cast<int>(std::lround(shift.x())),
                                        static_cast<int>(std::lround(shift.y()))),
                RegionMode::Copy);
}

void GdiContext::SelectClipRegion(const std::vector<QRectF> &deviceRects, int mode)
{
    if (mode < 1 || mode > 5) {
        return;
    }
    // Copying an empty list lifts the clip back to the whole target. In the other modes an empty
    // list counts as an empty region, so And leaves nothing visible.
    if (deviceRects.empty() && static_cast<RegionMode>(mode) == RegionMode::Copy) {
        CombineClip(m_targetRegion, RegionMode::Copy);
        return;
    }
    if (!Usable(m_deviceToTarget)) {
        return;
    }
    QPainterPath path;
    for (const QRectF &r : deviceRects) {
        if (FiniteRect(r)) {
            path.addRect(r.normalized());
        }
    }
    // Overlapping rectangles must add up; the odd-even rule would cut holes where two of them
    // meet.
    path.setFillRule(Qt::WindingFill);
    // The rectangles are in device units already, so the world transform and map mode play no
    // part.
    CombineClip(TargetRegion(m_deviceToTarget.map(path)), static_cast<RegionMode>(mode));
}

void GdiContext::ApplyClip()
{
    if (m_painter == nullptr || m_clipApplied) {
        return;
    }
    // Qt reads a clip region through the current transform, and this one is in target pixels.
    // Callers must therefore set their own transform after this call.
    m_painter->setTransform(QTransform());
    m_painter->setClipRegion(m_state.clip);
    m_clipApplied = true;
}

// ---- Paths ----

void GdiContext::BeginPath()
{
    m_pathOpen = true;
    // Starting a bracket discards any path recorded earlier, used or not.
    m_path = QPainterPath();
    const QTransform toDevice = LogicalToDevice();
    if (Usable(toDevice)) {
        // The path begins at the current position so that a line or curve that continues from
        // there has a point to join.
        m_path.moveTo(toDevice.map(m_state.position));
    }
}

void GdiContext::EndPath()
{
    // The recorded path stays in m_path, waiting for a fill, stroke or clip call.
    m_pathOpen = false;
}

void GdiContext::AbortPath()
{
    m_pathOpen = false;
    m_path = QPainterPath();
}

void GdiContext::CloseFigure()
{
    if (InPath()) {
        m_path.closeSubpath();
    }
}

void GdiContext::FillPath()
{
    if (InPath()) {
        return;
    }
    // Taking the path and clearing the member means a recorded path is used once; a second call
    // finds it empty.
    QPainterPath path = m_path;
    m_path = QPainterPath();
    path.closeSubpath();
    path.setFillRule(m_state.fillRule);
    DrawDevice(path, Paint::Fill);
}

void GdiContext::StrokePath()
{
    if (InPath()) {
        return;
    }
    // No figure is closed here, so an open outline is stroked with its ends apart.
    const QPainterPath path = m_path;
    m_path = QPainterPath();
    DrawDevice(path, Paint::Stroke);
}

void GdiContext::StrokeAndFillPath()
{
    if (InPath()) {
        return;
    }
    QPainterPath path = m_path;
    m_path = QPainterPath();
    // Closes the last figure so that its outline is stroked all the way round.
    path.closeSubpath();
    path.setFillRule(m_state.fillRule);
    DrawDevice(path, Paint::StrokeAndFill);
}

void GdiContext::SelectClipPath(int mode)
{
    // These checks come before the path is taken, so a refused call leaves it available.
    if (InPath() || mode < 1 || mode > 5 || !Usable(m_deviceToTarget)) {
        return;
    }
    QPainterPath path = m_path;
    m_path = QPainterPath();
    path.closeSubpath();
    path.setFillRule(m_state.fillRule);
    // The path was stored in device units, so only the stretch onto the target is still to be
    // applied.
    CombineClip(TargetRegion(m_deviceToTarget.map(path)), static_cast<RegionMode>(mode));
}

} // namespace tavelin
