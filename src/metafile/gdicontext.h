#pragma once

#include "dibdecoder.h"
#include "gdiobjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class QPainter;

namespace tavelin {

// The device context a metafile draws through: the selected pen, brush and font, the colours and
// modes, the mapping from logical units to the device and on to the target rectangle, clipping,
// the saved states and the path bracket. Both players decode their records into calls on it.
//
// Without a painter it is a dry run: nothing is drawn, and it collects the bounds, in device
// units, of what would be drawn.
class GdiContext {
public:
    enum class MapMode {
        Text = 1,
        LoMetric = 2,
        HiMetric = 3,
        LoEnglish = 4,
        HiEnglish = 5,
        Twips = 6,
        Isotropic = 7,
        Anisotropic = 8
    };
    enum class BackgroundMode { Transparent = 1, Opaque = 2 };
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    enum class RegionMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };
    enum class WorldModify { Identity = 1, LeftMultiply = 2, RightMultiply = 3, Set = 4 };

    // Text alignment flags and text-out options.
    static constexpr std::uint32_t kAlignUpdateCp = 0x0001;
    static constexpr std::uint32_t kAlignRight = 0x0002;
    static constexpr std::uint32_t kAlignCenter = 0x0006;
    static constexpr std::uint32_t kAlignBottom = 0x0008;
    static constexpr std::uint32_t kAlignBaseline = 0x0018;
    static constexpr std::uint32_t kTextOpaque = 0x0002;
    static constexpr std::uint32_t kTextClipped = 0x0004;

    struct State {
        GdiPen pen;
        GdiBrush brush;
        GdiFont font;
        QColor textColor = Qt::black;
        QColor backgroundColor = Qt::white;
        BackgroundMode backgroundMode = BackgroundMode::Opaque;
        std::uint32_t textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        bool clockwise = false;
        bool smoothStretch = false; // the halftone stretch mode; the others pick pixels
        QPointF position;
        MapMode mapMode = MapMode::Text;
        QPointF windowOrg;
        QSizeF windowExt{1, 1};
        QPointF viewportOrg;
        QSizeF viewportExt{1, 1};
        QTransform world;
        QRegion clip; // in target pixels; never larger than the target
    };

    // `painter` may be null for a dry run. The painter's state is left as it was found.
    GdiContext(QPainter *painter, const QRectF &target);
    ~GdiContext();
    GdiContext(const GdiContext &) = delete;
    GdiContext &operator=(const GdiContext &) = delete;

    // The device rectangle that is stretched over the target (it may be flipped).
    void SetDeviceFrame(const QRectF &frame);
    // Device pixels per millimetre, for the metric and English map modes.
    void SetDeviceResolution(const QSizeF &pixelsPerMillimetre);
    // The bounds, in device units, of everything drawn so far (dry run only).
    QRectF DrawnBounds() const { return m_bounds; }

    State &state() { return m_state; }
    const State &state() const { return m_state; }

    // Objects, modes and colours, as the records give them; values out of range change nothing.
    void SelectObject(const GdiObject &object);
    void SetBkMode(std::uint32_t mode);       // 1 transparent, 2 opaque
    void SetPolyFillMode(std::uint32_t mode); // 1 alternate, 2 winding
    void SetTextAlign(std::uint32_t align) { m_state.textAlign = align; }
    void SetStretchBltMode(std::uint32_t mode);
    void SetArcDirection(std::uint32_t direction); // 2 clockwise
    void SetBkColor(std::uint32_t colorRef) { m_state.backgroundColor = ColorFromRef(colorRef); }
    void SetTextColor(std::uint32_t colorRef) { m_state.textColor = ColorFromRef(colorRef); }

    // Mapping.
    void SetMapMode(int mode);
    void SetWindowOrg(QPointF origin) { m_state.windowOrg = origin; }
    void SetWindowExt(QSizeF extent);
    void SetViewportOrg(QPointF origin) { m_state.viewportOrg = origin; }
    void SetViewportExt(QSizeF extent);
    void ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    void SetWorldTransform(const QTransform &transform);
    void ModifyWorldTransform(const QTransform &transform, int mode);
    QTransform LogicalToDevice() const;

    void SaveDc();
    void RestoreDc(int which);

    // Drawing, in logical units.
    void MoveTo(QPointF point);
    void LineTo(QPointF point);
    void Polyline(const QPolygonF &points);
    void PolylineTo(const QPolygonF &points);
    void PolyBezier(const QPolygonF &points);
    void PolyBezierTo(const QPolygonF &points);
    // Point types: 1 close figure (or'ed), 2 line to, 4 bezier to, 6 move to.
    void PolyDraw(const QPolygonF &points, const std::vector<std::uint8_t> &types);
    void Polygon(const QPolygonF &points);
    void PolyPolygon(const std::vector<QPolygonF> &polygons);
    void PolyPolyline(const std::vector<QPolygonF> &polylines);
    void Rectangle(const QRectF &box);
    void RoundRect(const QRectF &box, QSizeF corner);
    void Ellipse(const QRectF &box);
    void Arc(const QRectF &box, QPointF start, QPointF end, ArcKind kind);
    void AngleArc(QPointF center, double radius, double startAngle, double sweepAngle);
    void SetPixel(QPointF point, const QColor &color);
    // `advances` (logical units, may be empty) places each character; `rect` is the opaque or
    // clipping rectangle of the options.
    void TextOut(QPointF reference, const QString &text, const std::vector<double> &advances,
                 std::uint32_t options, const std::optional<QRectF> &rect);
    // A bitmap from `source` (pixels of `image`) stretched over `destination` (logical units,
    // width and height may be negative to mirror), combined by a ternary raster operation.
    void DrawBitmap(const QRectF &destination, const QImage &image, const QRectF &source,
                    std::uint32_t rasterOperation);
    // How a record counts the rows of its source rectangle: from the top of the bitmap, as the
    // blits do, or as the records that copy bits do, from the bottom row of a bitmap stored
    // bottom-up.
    enum class SourceRows { FromTop, FromStoredBottom };
    // A decoded bitmap drawn like DrawBitmap; nothing when it could not be decoded.
    void DrawDib(const QRectF &destination, const DibDecoder::Result &dib, QRectF source,
                 SourceRows rows, std::uint32_t rasterOperation);
    // A raster operation without a source bitmap: the brush, black, white or inverting.
    void PatternBlit(const QRectF &destination, std::uint32_t rasterOperation);
    // Rectangles in logical units filled with `brush`.
    void FillRects(const std::vector<QRectF> &rects, const GdiBrush &brush);

    // Clipping.
    void IntersectClipRect(const QRectF &rect);
    void ExcludeClipRect(const QRectF &rect);
    void OffsetClip(QPointF offset);
    // Rectangles in device units; an empty list with Copy resets the clipping.
    void SelectClipRegion(const std::vector<QRectF> &deviceRects, int mode);

    // The path bracket.
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int mode);

private:
    enum class Paint { Stroke, Fill, StrokeAndFill };

    QTransform PageTransform() const;
    QTransform FullTransform() const;
    bool Usable(const QTransform &transform) const;
    bool InPath() const { return m_pathOpen; }
    enum class Figure { New, Continued };
    void AddToPath(const QPainterPath &logicalPath, Figure figure);
    void DrawLogical(const QPainterPath &path, Paint paint);
    void DrawDevice(const QPainterPath &devicePath, Paint paint);
    void Note(const QRectF &deviceRect);
    void ApplyClip();
    void CombineClip(const QRegion &region, RegionMode mode);
    QRegion TargetRegion(const QPainterPath &targetPath) const;
    QPen MakePen(const QTransform &full) const;
    QBrush MakeBrush(const QTransform &full) const;
    QPainterPath ArcPath(const QRectF &box, QPointF start, QPointF end, ArcKind kind) const;

    // Text is drawn in its own space: the font at a whole pixel size, scaled by what is left of
    // the em and by the width the font asks for, turned by its escapement.
    struct TextFont {
        QFont font;
        QFontMetricsF metrics;
        double toText = 1;   // target pixels per text-space unit across
        double residual = 1; // target pixels per text-space unit down
    };
    struct TextLayout {
        QTransform placement;      // text space onto the target
        std::vector<double> steps; // each character's advance; empty for the font's own
        double total = 0;          // the advance of the whole text
        double x0 = 0;             // where the text starts, by the alignment
        double baseline = 0;       // where the baseline runs, by the alignment
    };
    // The selected font at the size the mapping `full` gives it; none when it is too small to
    // draw.
    std::optional<TextFont> MakeTextFont(const QTransform &full) const;
    // Places `text` at `at` (target pixels) by the advances (logical units, scaled by `sx`
    // target pixels per unit) and the alignment.
    TextLayout LayOutText(const QString &text, const std::vector<double> &advances,
                          const TextFont &font, double sx, QPointF at) const;
    void PaintText(const QString &text, const TextFont &font, const TextLayout &layout,
                   std::uint32_t options, const std::optional<QRectF> &rect,
                   const QTransform &full);

    QPainter *m_painter = nullptr;
    QRectF m_target;
    QRegion m_targetRegion;
    QTransform m_deviceToTarget;
    QSizeF m_pixelsPerMillimetre{96 / 25.4, 96 / 25.4};
    State m_state;
    std::deque<State> m_saved;
    bool m_pathOpen = false;
    QPainterPath m_path; // in device units
    bool m_clipApplied = false;
    QRectF m_bounds;
};

} // namespace tavelin
