// The same picture written as a Windows metafile and as an enhanced metafile must come out the
// same: both players share one device context, and this table guards what each format hands it.
// The pictures are 120 pixels square, a size whose frame the enhanced header states exactly in
// hundredths of a millimetre, so both formats map their units onto the same pixels and the two
// images must agree pixel for pixel.
#include "bytesink.h"
#include "emfwriter.h"
#include "metafile.h"
#include "testcolours.h"
#include "wmfwriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <functional>

using namespace tavelin;

namespace {

using namespace tavelin::metafiletest;

// At 96 dots per inch 120 pixels are 1.25 inches, so the frame is 120 / 96 * 2540 = 3175
// hundredths of a millimetre with no rounding. Another size may leave a fraction, and the metric
// row below relies on the 3175.
constexpr int kSide = 120;

// A 2 x 2 bitmap, 24 bits: red and green on top, blue and yellow below; stored bottom row first,
// or top row first (a negative height) when `topDown`.
QByteArray Dib2x2(bool topDown = false)
{
    // The header takes 40 bytes and each row 2 * 3 = 6 bytes padded to 8, so the whole bitmap is
    // 56 bytes, 16 of them pixels. The record writers below count on a 40-byte header with no
    // palette behind it.
    ByteSink dib;
    dib.U32(40).I32(2).I32(topDown ? -2 : 2).U16(1).U16(24).U32(0).U32(16).I32(0).I32(0);
    dib.U32(0).U32(0);
    // Pixels are stored blue, green, red, so 00 00 FF is the red one.
    const QByteArray top = ByteSink().U8(0x00).U8(0x00).U8(0xFF).U8(0x00).U8(0xA0).U8(0x00);
    const QByteArray bottom = ByteSink().U8(0xFF).U8(0x00).U8(0x00).U8(0x00).U8(0xFF).U8(0xFF);
    // Two zeros after each row bring it to a multiple of four bytes, as the bitmap format
    // requires.
    dib.Bytes(topDown ? top : bottom).Zeros(2).Bytes(topDown ? bottom : top).Zeros(2);
    return dib;
}

// A bitmap of a compression the player does not know: it decodes to no image at all.
QByteArray UnknownDib()
{
    // Only the compression field, 9, is out of the ordinary: the sizes match those of Dib2x2, so
    // the records around the bitmap stay well formed and the decoding alone fails.
    ByteSink dib;
    dib.U32(40).I32(2).I32(2).U16(1).U16(24).U32(9).U32(16).I32(0).I32(0).U32(0).U32(0);
    return dib.Zeros(16);
}

// Encodes text as one byte per character for the Windows metafile, so the byte count equals the
// character count.
QByteArray Cp1251(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The range from А to я is contiguous in both encodings, so one offset serves: Ш is U+0428
        // and becomes 0xC0 + 0x18 = 0xD8.
        if (u >= 0x0410 && u <= 0x044F) {
            bytes.append(static_cast<char>(0xC0 + (u - 0x0410)));
        } else {
            // Everything else is cut to its low byte, which is right for ASCII; text given to this
            // helper has to stay within ASCII and the range above.
            bytes.append(static_cast<char>(u));
        }
    }
    return bytes;
}

// The font fields that vary between rows; CreateFont writes the rest as constants.
struct Font {
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole cell including internal leading.
    int height = -30;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // In tenths of a degree, counter-clockwise: 450 turns the text by 45 degrees.
    int escapement = 0;
    // Zero leaves the width to follow from the height.
    int width = 0;
    // At most 31 Latin-1 characters: the records have room for 32 including the closing zero.
    QString face = QStringLiteral("Liberation Sans");
};

// Writes one picture in both formats at once. Object slots are numbered the Windows metafile's
// way (a new object takes the lowest free slot, from 0); the enhanced file names the same
// objects one higher, as its slot 0 is the file's own.
class Both {
public:
    // Both writers get the same square and are filled in step by the methods below; the test reads
    // them once the picture is built.
    WmfWriter wmf{WmfWriter::Header::Placeable, QRect(0, 0, kSide, kSide), 96};
    EmfWriter emf{QRect(0, 0, kSide, kSide)};

    // Adds a record to the Windows metafile alone. Rows call W and E directly where the two
    // formats need different records to say the same thing.
    Both &W(std::uint16_t function, const QByteArray &parameters)
    {
        wmf.Record(function, parameters);
        return *this;
    }
    // Adds a record to the enhanced file alone, with 32-bit fields and usually x before y, where
    // the Windows metafile mostly has 16-bit fields in reverse order.
    Both &E(std::uint32_t type, const QByteArray &parameters)
    {
        emf.Record(type, parameters);
        return *this;
    }

    // ---- Objects ----
    Both &Brush(int slot, QRgb color, int style = 0, int hatch = 0)
    {
        // A create record in the Windows metafile carries no slot number, so `slot` reaches only
        // the enhanced record. The caller must pass the lowest free slot, or later selections
        // would name different objects in the two files.
        W(0x02FC, ByteSink().U16(Word(style)).Color(color).U16(Word(hatch)));
        return E(39, ByteSink().U32(Slot(slot)).U32(Long(style)).Color(color).U32(Long(hatch)));
    }
    Both &Pen(int slot, int style, int width, QRgb color)
    {
        // The width is the x of a point whose y is unused. The style is cut to 16 bits here, so
        // flags above them, such as 0x00010000, reach only the enhanced file.
        W(0x02FA, ByteSink().U16(Word(style)).Words({width, 0}).Color(color));
        return E(38, ByteSink().U32(Slot(slot)).U32(Long(style)).Longs({width, 0}).Color(color));
    }
    Both &CreateFont(int slot, const Font &f)
    {
        ByteSink w;
        // The escapement goes in twice, the second time as the orientation of the characters, so
        // the glyphs turn together with their baseline.
        w.Words({f.height, f.width, f.escapement, f.escapement, f.weight});
        // Character set 204 is the Russian one; it tells the player to read the string bytes as
        // the code page that Cp1251 writes.
        w.U8(f.italic).U8(f.underline).U8(f.strikeOut).U8(204).Zeros(4);
        const QByteArray face = f.face.toLatin1();
        // The face name fills a fixed 32-byte field, padded with zeros that also end the string.
        w.Bytes(face).Zeros(32 - static_cast<int>(face.size()));
        W(0x02FB, w);
        ByteSink e;
        e.U32(Slot(slot)).Longs({f.height, f.width, f.escapement, f.escapement, f.weight});
        e.U8(f.italic).U8(f.underline).U8(f.strikeOut).U8(204).Zeros(4);
        for (QChar c : f.face) {
            e.U16(c.unicode());
        }
        // The same 32 characters take 64 bytes here, as each is a 16-bit unit.
        e.Zeros(64 - 2 * static_cast<int>(f.face.size()));
        return E(82, e);
    }
    Both &DibPatternBrush(int slot)
    {
        // The offsets in the enhanced record count from its start, including 8 bytes of type and
        // size: six fields of 4 bytes bring the bitmap header to 8 + 24 = 32 and its pixels to 32
        // + 40 = 72.
        const QByteArray dib = Dib2x2();
        W(0x0142, ByteSink().U16(5).U16(0).Bytes(dib));
        return E(94, ByteSink()
                         .U32(Slot(slot))
                         .U32(0)
                         .U32(32)
                         .U32(40)
                         .U32(72)
                         .U32(static_cast<std::uint32_t>(dib.size() - 40))
                         .Bytes(dib));
    }
    Both &Select(int slot)
    {
        W(0x012D, ByteSink().Words({slot}));
        return E(37, ByteSink().U32(Slot(slot)));
    }
    Both &Delete(int slot)
    {
        // Frees the slot in both files, so the next object created must be given this number if it
        // is the lowest free one.
        W(0x01F0, ByteSink().Words({slot}));
        return E(40, ByteSink().U32(Slot(slot)));
    }
    // The brush in slot 0 and the null pen in slot 1, both selected.
    Both &SolidNoPen(QRgb color)
    {
        // Takes slots 0 and 1, so it has to come before any other object of a picture, and later
        // objects start at slot 2. Pen style 5 is the null pen.
        return Brush(0, color).Select(0).Pen(1, 5, 0, kBlack).Select(1);
    }

    // ---- State ----
    Both &SaveDc() { return W(0x001E, {}).E(33, {}); }
    // A negative `which` counts back from the latest save, -1 being that one; a positive one names
    // a saved state by its number, the first being 1.
    Both &RestoreDc(int which)
    {
        return W(0x0127, ByteSink().Words({which})).E(34, ByteSink().Longs({which}));
    }
    // Mode 1 is transparent and 2 opaque; it governs the gaps of hatched brushes and the ground
    // behind text.
    Both &BkMode(int mode) { return W(0x0102, ByteSink().Words({mode})).E(18, Long32(mode)); }
    // Mode 1 fills alternately, 2 by winding number.
    Both &PolyFillMode(int mode) { return W(0x0106, ByteSink().Words({mode})).E(19, Long32(mode)); }
    Both &StretchMode(int mode) { return W(0x0107, ByteSink().Words({mode})).E(21, Long32(mode)); }
    // The value is a set of flags: 1 uses and updates the current position, 2 is right, 6 centre,
    // 8 bottom and 24 baseline; 0 is left and top.
    Both &TextAlign(int align) { return W(0x012E, ByteSink().Words({align})).E(22, Long32(align)); }
    Both &BkColor(QRgb color)
    {
        return W(0x0201, ByteSink().Color(color)).E(25, ByteSink().Color(color));
    }
    Both &TextColor(QRgb color)
    {
        return W(0x0209, ByteSink().Color(color)).E(24, ByteSink().Color(color));
    }
    // The window mapped onto the whole picture: the Windows metafile stretches its window over
    // the frame itself; the enhanced one says so with the anisotropic map mode.
    Both &Window(QPoint origin, QSize extent)
    {
        // The Windows metafile puts y before x, and height before width, in the next record too.
        W(0x020B, ByteSink().Words({origin.y(), origin.x()}));
        W(0x020C, ByteSink().Words({extent.height(), extent.width()}));
        // The map mode goes before the extents because GDI ignores extents under its fixed-scale
        // modes.
        E(17, Long32(8));
        E(10, ByteSink().Longs({origin.x(), origin.y()}));
        E(9, ByteSink().Longs({extent.width(), extent.height()}));
        // The viewport is the full 120 pixels, so a window extent of 240 makes one unit half a
        // pixel.
        return E(11, ByteSink().Longs({kSide, kSide}));
    }

    // ---- Drawing ----
    Both &MoveTo(int x, int y)
    {
        return W(0x0214, ByteSink().Words({y, x})).E(27, ByteSink().Longs({x, y}));
    }
    Both &LineTo(int x, int y)
    {
        return W(0x0213, ByteSink().Words({y, x})).E(54, ByteSink().Longs({x, y}));
    }
    // The shapes pass their record numbers for each format to Box, which writes the same edges in
    // each format's order.
    Both &Rectangle(QRect r) { return Box(0x041B, 43, r); }
    Both &Ellipse(QRect r) { return Box(0x0418, 42, r); }
    Both &RoundRect(QRect r, int corner)
    {
        // `corner` is the full width and height of the corner ellipse, not its radius.
        W(0x061C, ByteSink().Words({corner, corner}).Bytes(BoxWords(r)));
        return E(44, ByteSink().Bytes(BoxLongs(r)).Longs({corner, corner}));
    }
    enum class ArcKind { Arc, Pie, Chord };
    Both &Arc(ArcKind kind, QRect r, QPoint start, QPoint end)
    {
        const std::uint16_t function = kind == ArcKind::Arc   ? 0x0817
                                       : kind == ArcKind::Pie ? 0x081A
                                                              : 0x0830;
        // The enhanced numbers put the chord, 46, before the pie, 47, so they do not follow the
        // order of the enum.
        const std::uint32_t type = kind == ArcKind::Arc ? 45 : kind == ArcKind::Pie ? 47 : 46;
        // The parameters run backwards throughout: the end point before the start point, each with
        // y first, and then the box from bottom to top.
        W(function, ByteSink().Words({end.y(), end.x(), start.y(), start.x()}).Bytes(BoxWords(r)));
        return E(type,
                 ByteSink().Bytes(BoxLongs(r)).Longs({start.x(), start.y(), end.x(), end.y()}));
    }
    // Points are 16-bit pairs with x first in both formats, unlike the other coordinates of the
    // Windows metafile.
    Both &Polygon(const QList<QPoint> &points) { return Poly(0x0324, 86, points); }
    Both &Polyline(const QList<QPoint> &points) { return Poly(0x0325, 87, points); }
    Both &PolyPolygon(const QList<QPoint> &first, const QList<QPoint> &second)
    {
        ByteSink w;
        // The Windows metafile gives the number of polygons and then the size of each, while the
        // enhanced record also needs the total number of points between them.
        w.Words({2, static_cast<int>(first.size()), static_cast<int>(second.size())});
        ByteSink e;
        e.Bytes(Bounds()).U32(2).U32(static_cast<std::uint32_t>(first.size() + second.size()));
        e.U32(static_cast<std::uint32_t>(first.size()))
            .U32(static_cast<std::uint32_t>(second.size()));
        // The points follow as one unbroken run in both files; only the counts above tell where
        // the second polygon begins.
        for (const QList<QPoint> *list : {&first, &second}) {
            for (const QPoint &p : *list) {
                w.Words({p.x(), p.y()});
                e.Words({p.x(), p.y()});
            }
        }
        return W(0x0538, w).E(91, e);
    }
    Both &SetPixel(int x, int y, QRgb color)
    {
        // The colour comes first in this record and last in the enhanced one.
        W(0x041F, ByteSink().Color(color).Words({y, x}));
        return E(15, ByteSink().Longs({x, y}).Color(color));
    }

    // ---- Text ----
    Both &TextOut(int x, int y, const QString &text)
    {
        ByteSink w;
        const QByteArray bytes = Cp1251(text);
        w.U16(static_cast<std::uint16_t>(bytes.size())).Bytes(bytes);
        // Parameters are made of 16-bit words, so a string of odd length gets one more byte, which
        // its count leaves out: "Def" is counted as 3 and stored as 4.
        if (bytes.size() % 2 != 0) {
            w.U8(0);
        }
        W(0x0521, w.Words({y, x}));
        // The enhanced file is given the extended text record here too, with 0x0100 to say that it
        // holds no rectangle.
        return ExtTextOutW(x, y, 0x0100, QRect(), text, {});
    }
    // Options: 2 opaque, 4 clipped (both with `rect`).
    Both &ExtTextOut(int x, int y, int options, QRect rect, const QString &text,
                     const QList<int> &advances)
    {
        ByteSink w;
        const QByteArray bytes = Cp1251(text);
        w.Words({y, x, static_cast<int>(bytes.size()), options});
        // The rectangle is present only when one of its two options is set; written without them,
        // it would be read as the start of the string.
        if (options & 6) {
            w.Bytes(RectWords(rect));
        }
        w.Bytes(bytes);
        if (bytes.size() % 2 != 0) {
            w.U8(0);
        }
        // One advance per character, after the padded string; an empty list leaves the spacing to
        // the font.
        for (int a : advances) {
            w.Words({a});
        }
        W(0x0A32, w);
        // Without a rectangle the enhanced record needs the 0x0100 flag, since its layout would
        // otherwise have 16 more bytes before the string.
        return ExtTextOutW(x, y, options & 6 ? options : options | 0x0100, rect, text, advances);
    }

    // ---- Bitmaps ----
    // The bitmap's `source` pixels (rows counted from the bottom of the bottom-up bitmap)
    // stretched over `dest`.
    Both &StretchDib(QRect dest, QRect source, const QByteArray &dib = Dib2x2(),
                     std::uint32_t rop = kSrcCopy)
    {
        // Sizes come before positions and the source before the destination, the reverse of the
        // enhanced record. Width and height may be negative, which mirrors the image.
        W(0x0F43, ByteSink()
                      .U32(rop)
                      .U16(0)
                      .Words({source.height(), source.width(), source.y(), source.x()})
                      .Words({dest.height(), dest.width(), dest.y(), dest.x()})
                      .Bytes(dib));
        const auto bitsSize = static_cast<std::uint32_t>(dib.size() - 40);
        // The fixed part is 80 bytes: 8 of type and size, 16 of bounds, 24 of positions and source
        // size, 24 of offsets and options, 8 of destination size. The pixels follow the 40-byte
        // header at 120.
        return E(81, ByteSink()
                         .Bytes(Bounds())
                         .Longs({dest.x(), dest.y(), source.x(), source.y()})
                         .Longs({source.width(), source.height()})
                         .U32(80)
                         .U32(40)
                         .U32(120)
                         .U32(bitsSize)
                         .U32(0)
                         .U32(rop)
                         .Longs({dest.width(), dest.height()})
                         .Bytes(dib));
    }
    // The bitmap's `source` pixels at `dest`, unstretched.
    Both &SetDibToDevice(QPoint dest, QRect source, const QByteArray &dib = Dib2x2())
    {
        W(0x0D33, ByteSink()
                      .U16(0)
                      .Words({source.height(), 0, source.y(), source.x()})
                      .Words({source.height(), source.width(), dest.y(), dest.x()})
                      .Bytes(dib));
        const auto bitsSize = static_cast<std::uint32_t>(dib.size() - 40);
        // This record has no destination size but two scan-line fields, first line and line count,
        // so its fixed part is 76 bytes and the pixels start at 116.
        return E(80, ByteSink()
                         .Bytes(Bounds())
                         .Longs({dest.x(), dest.y(), source.x(), source.y()})
                         .Longs({source.width(), source.height()})
                         .U32(76)
                         .U32(40)
                         .U32(116)
                         .U32(bitsSize)
                         .U32(0)
                         .U32(0)
                         .U32(static_cast<std::uint32_t>(source.height()))
                         .Bytes(dib));
    }
    // A blit taking the bitmap as a surface whose rows count from the top; stretched when the
    // sizes differ.
    Both &Blit(QRect dest, QRect source, std::uint32_t rop = kSrcCopy)
    {
        const QByteArray dib = Dib2x2();
        // Sizes are compared in logical units, not pixels: a 2 x 2 source onto a 2 x 2 destination
        // uses the unstretched record even when the window makes each unit 30 pixels wide.
        const bool stretch = dest.size() != source.size();
        if (stretch) {
            W(0x0B41, ByteSink()
                          .U32(rop)
                          .Words({source.height(), source.width(), source.y(), source.x()})
                          .Words({dest.height(), dest.width(), dest.y(), dest.x()})
                          .Bytes(dib));
        } else {
            W(0x0940, ByteSink()
                          .U32(rop)
                          .Words({source.y(), source.x()})
                          .Words({dest.height(), dest.width(), dest.y(), dest.x()})
                          .Bytes(dib));
        }
        // The stretching record ends its fixed part with a source width and height, 8 bytes more
        // than the plain one, and every offset moves with them.
        const std::uint32_t dataAt = stretch ? 108 : 100;
        ByteSink e;
        e.Bytes(Bounds()).Longs({dest.x(), dest.y(), dest.width(), dest.height()}).U32(rop);
        // The six floats are the identity transform for the source surface.
        e.Longs({source.x(), source.y()}).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0);
        e.Color(kWhite).U32(0).U32(dataAt).U32(40).U32(dataAt + 40);
        e.U32(static_cast<std::uint32_t>(dib.size() - 40));
        if (stretch) {
            e.Longs({source.width(), source.height()});
        }
        return E(stretch ? 77 : 76, e.Bytes(dib));
    }
    // A raster operation without a bitmap.
    Both &PatBlt(QRect dest, std::uint32_t rop)
    {
        W(0x061D, ByteSink().U32(rop).Words({dest.height(), dest.width(), dest.y(), dest.x()}));
        // A blit record whose bitmap offsets and sizes are all zero has no source, which leaves
        // the operation to the brush and what is already drawn.
        return E(76, ByteSink()
                         .Bytes(Bounds())
                         .Longs({dest.x(), dest.y(), dest.width(), dest.height()})
                         .U32(rop)
                         .Longs({0, 0})
                         .F32(1)
                         .F32(0)
                         .F32(0)
                         .F32(1)
                         .F32(0)
                         .F32(0)
                         .Color(kWhite)
                         .U32(0)
                         .U32(0)
                         .U32(0)
                         .U32(0)
                         .U32(0));
    }

    // ---- Clipping ----
    Both &IntersectClip(QRect r) { return Box(0x0416, 30, r); }
    // Takes the rectangle out of the current clip region.
    Both &ExcludeClip(QRect r) { return Box(0x0415, 29, r); }
    Both &OffsetClip(int dx, int dy)
    {
        return W(0x0220, ByteSink().Words({dy, dx})).E(26, ByteSink().Longs({dx, dy}));
    }

private:
    // Keeps the low 16 bits: negative numbers survive as two's complement, and higher flag bits
    // are dropped.
    static std::uint16_t Word(int v) { return static_cast<std::uint16_t>(v); }
    static std::uint32_t Long(int v) { return static_cast<std::uint32_t>(v); }
    // Slot 0 of a row is object 1 in the enhanced file.
    static std::uint32_t Slot(int slot) { return static_cast<std::uint32_t>(slot + 1); }
    static QByteArray Long32(int v) { return ByteSink().U32(static_cast<std::uint32_t>(v)); }
    // Bounds include their last pixel, hence 119 and not 120.
    static QByteArray Bounds() { return ByteSink().Longs({0, 0, kSide - 1, kSide - 1}); }
    // A rectangle as 16-bit bottom, right, top, left (the Windows metafile's order).
    static QByteArray BoxWords(QRect r)
    {
        // Edges are computed as origin plus size because QRect::right() and bottom() give the last
        // pixel inside, one less. A square of 80 at (20, 20) becomes 100, 100, 20, 20.
        return ByteSink().Words({r.top() + r.height(), r.left() + r.width(), r.top(), r.left()});
    }
    // A rectangle as 32-bit left, top, right, bottom.
    static QByteArray BoxLongs(QRect r)
    {
        return ByteSink().Longs({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    // The same rectangle as 16-bit left, top, right, bottom.
    static QByteArray RectWords(QRect r)
    {
        return ByteSink().Words({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    Both &Box(std::uint16_t function, std::uint32_t type, QRect r)
    {
        return W(function, BoxWords(r)).E(type, BoxLongs(r));
    }
    // Coordinates must fit in 16 signed bits, as both records store them so.
    Both &Poly(std::uint16_t function, std::uint32_t type, const QList<QPoint> &points)
    {
        ByteSink w;
        w.Words({static_cast<int>(points.size())});
        ByteSink e;
        e.Bytes(Bounds()).U32(static_cast<std::uint32_t>(points.size()));
        for (const QPoint &p : points) {
            w.Words({p.x(), p.y()});
            e.Words({p.x(), p.y()});
        }
        return W(function, w).E(type, e);
    }
    Both &ExtTextOutW(int x, int y, int options, QRect rect, const QString &text,
                      const QList<int> &advances)
    {
        const auto count = static_cast<std::uint32_t>(text.size());
        const bool withRect = !(options & 0x0100);
        // The fixed part has 60 bytes without the rectangle, counting 8 of type and size, and 16
        // more with it.
        const std::uint32_t stringAt = withRect ? 76 : 60;
        // The string is padded to a multiple of four bytes so that the advances start aligned: 3
        // characters take 6 bytes and are stored as 8.
        const std::uint32_t textBytes = (count * 2 + 3) / 4 * 4;
        ByteSink e;
        e.Bytes(Bounds()).U32(1).F32(1).F32(1).Longs({x, y}).U32(count).U32(stringAt);
        e.U32(static_cast<std::uint32_t>(options));
        if (withRect) {
            e.Bytes(BoxLongs(rect));
        }
        // For three characters without a rectangle the advances begin at 60 + 8 = 68. An offset of
        // zero says there are none.
        e.U32(advances.isEmpty() ? 0 : stringAt + textBytes);
        for (QChar c : text) {
            e.U16(c.unicode());
        }
        e.Zeros(static_cast<int>(textBytes - count * 2));
        for (int a : advances) {
            e.Longs({a});
        }
        return E(84, e);
    }
};

using Build = std::function<void(Both &)>;

// Draws on white paper at the picture's own size, so no scaling comes in and untouched pixels can
// be told by their colour.
QImage Render(const QByteArray &bytes)
{
    return Metafile::FromBytes(bytes).ToImage(QSize(kSide, kSide), Qt::white);
}

// The largest difference in any one colour channel; alpha is left out.
int Difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

// Lets the test table carry a std::function in a column and fetch it back. It has to stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(Build)

class MetafileParityTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each row and fails it if drawing left a top-level window behind.
    void cleanup() { QVERIFY(QGuiApplication::topLevelWindows().isEmpty()); }

    // Each row holds a function that draws one picture; nothing is drawn until the test runs the
    // row.
    void sameInBothFormats_data()
    {
        QTest::addColumn<Build>("build");
        // Taking a Build turns each lambda into the column's exact type, which the table checks
        // when a value is added.
        const auto row = [](const char *name, const Build &build) {
            QTest::newRow(name) << build;
        };
        using A = Both::ArcKind;

        // Pens and lines.
        row("wide pen polyline", [](Both &b) {
            b.Pen(0, 0, 10, kBlue).Select(0).Polyline({{10, 20}, {100, 30}, {60, 110}});
        });
        row("move-to and line-to", [](Both &b) {
            // The second line starts where the first ended, at (20, 100), so this also covers the
            // current position.
            b.Pen(0, 0, 6, kGreen).Select(0).MoveTo(20, 10).LineTo(20, 100).LineTo(100, 100);
        });
        row("thin pen styles: dash, dot, dash-dot, dash-dot-dot", [](Both &b) {
            b.Pen(0, 0, 1, kBlack);
            for (int style = 1; style <= 4; ++style) {
                // The pen in slot 1 is created anew on each pass, with lines at y = 20, 40, 60 and
                // 80.
                b.Pen(1, style, 1, kBlack).Select(1).MoveTo(5, style * 20).LineTo(115, style * 20);
                // The solid pen is selected again before the delete, so the styled pen is no
                // longer in use when its slot is freed.
                b.Select(0).Delete(1);
            }
        });
        row("geometric pen ends and joins", [](Both &b) {
            // Square ends and bevelled joins on a geometric pen; the Windows metafile receives
            // 0x1100, without the geometric bit.
            b.Pen(0, 0x00010000 | 0x0100 | 0x1000, 14, kRed).Select(0);
            b.Polyline({{20, 100}, {60, 20}, {100, 100}});
        });
        row("pen drawn with the null style draws nothing on a filled shape",
            [](Both &b) { b.SolidNoPen(kYellow).Ellipse(QRect(10, 10, 100, 100)); });
        row("shapes outlined and filled", [](Both &b) {
            b.Brush(0, kYellow).Select(0).Pen(1, 0, 4, kBlue).Select(1);
            b.Rectangle(QRect(5, 5, 50, 40)).RoundRect(QRect(65, 5, 50, 40), 20);
            b.Ellipse(QRect(5, 60, 50, 50));
            b.Polygon({{70, 110}, {90, 60}, {115, 110}});
        });
        row("arcs, pies and chords", [](Both &b) {
            b.Brush(0, kGreen).Select(0).Pen(1, 0, 3, kBlack).Select(1);
            // Arcs run counter-clockwise by default, so from the right-hand point to the left-hand
            // one this is the upper half; the pie below is the upper right quarter.
            b.Arc(A::Arc, QRect(5, 5, 50, 50), {55, 30}, {5, 30});
            b.Arc(A::Pie, QRect(65, 5, 50, 50), {115, 30}, {90, 5});
            b.Arc(A::Chord, QRect(5, 65, 50, 50), {55, 90}, {5, 90});
        });
        row("set pixel", [](Both &b) {
            // Two neighbouring pixels of different colours make a shift by a single pixel visible.
            b.SetPixel(30, 40, kBlue).SetPixel(31, 40, kRed).SetPixel(90, 100, kGreen);
        });

        // Brushes.
        row("solid brush", [](Both &b) { b.SolidNoPen(kRed).Rectangle(QRect(20, 20, 80, 80)); });
        row("null brush leaves the inside", [](Both &b) {
            b.Brush(0, kRed, 1).Select(0).Pen(1, 0, 8, kBlue).Select(1);
            b.Rectangle(QRect(20, 20, 80, 80));
        });
        for (int hatch = 0; hatch < 6; ++hatch) {
            for (int mode = 1; mode <= 2; ++mode) {
                // Twelve rows come from the two loops, named by hatch and mode so that a failure
                // tells which.
                const QByteArray name = QByteArray("hatch ") + QByteArray::number(hatch) +
                                        (mode == 2 ? ", opaque" : ", transparent");
                // The captures are by value because the function runs long after the loops have
                // ended.
                QTest::newRow(name.constData()) << Build([hatch, mode](Both &b) {
                    b.BkMode(mode).BkColor(kYellow).Brush(0, kBlue, 2, hatch).Select(0);
                    b.Pen(1, 5, 0, kBlack).Select(1).Rectangle(QRect(0, 0, kSide, kSide));
                });
            }
        }
        row("DIB pattern brush", [](Both &b) {
            b.DibPatternBrush(0).Select(0).Pen(1, 5, 0, kBlack).Select(1);
            b.Ellipse(QRect(10, 10, 100, 100));
        });
        row("polygon fill modes", [](Both &b) {
            // Both outlines turn the same way, so alternate filling leaves a hole and winding
            // fills it.
            const QList<QPoint> outer{{10, 10}, {110, 10}, {110, 110}, {10, 110}};
            const QList<QPoint> inner{{30, 30}, {90, 30}, {90, 90}, {30, 90}};
            // The first pair is drawn under the default alternate mode, before the change; the
            // blue pair then goes into its hole and is filled right through.
            b.SolidNoPen(kRed).PolyPolygon(outer, inner).PolyFillMode(2);
            b.Brush(2, kBlue).Select(2).PolyPolygon({{40, 40}, {80, 40}, {80, 80}, {40, 80}},
                                                    {{50, 50}, {70, 50}, {70, 70}, {50, 70}});
        });

        // Fonts and text.
        row("text out in the text colour", [](Both &b) {
            b.CreateFont(0, Font{}).Select(0).TextColor(kBlue).BkMode(1).TextOut(10, 10, "Ab");
        });
        row("text with an opaque background", [](Both &b) {
            // No background mode is set, so the row depends on opaque being the default.
            b.CreateFont(0, Font{}).Select(0).BkColor(kYellow).TextOut(10, 10, "Wx");
        });
        row("Cyrillic text", [](Both &b) {
            b.CreateFont(0, Font{}).Select(0).BkMode(1).TextOut(10, 40, QStringLiteral("Шар"));
        });
        row("bold, italic, underlined and struck out", [](Both &b) {
            Font font;
            font.weight = 700;
            font.italic = true;
            font.underline = true;
            font.strikeOut = true;
            b.CreateFont(0, font).Select(0).BkMode(1).TextOut(5, 30, "Hq");
        });
        row("cell height, narrow width", [](Both &b) {
            Font font;
            font.height = 40;
            font.width = 8;
            b.CreateFont(0, font).Select(0).BkMode(1).TextOut(5, 30, "Mm");
        });
        row("rotated text", [](Both &b) {
            Font font;
            font.escapement = 450;
            b.CreateFont(0, font).Select(0).BkMode(1).TextOut(20, 100, "Up");
        });
        row("alignment: centred on the baseline, then right and bottom", [](Both &b) {
            // 6 | 24 sets the point at the middle of the text on its baseline; 2 | 8 in the next
            // line sets it at the lower right corner.
            b.CreateFont(0, Font{}).Select(0).BkMode(1).TextAlign(6 | 24).TextOut(60, 50, "Cc");
            b.TextAlign(2 | 8).TextOut(115, 115, "Rr");
        });
        row("alignment updating the current position", [](Both &b) {
            // With flag 1 the coordinates given to TextOut are ignored: "ab" starts at (5, 20) and
            // "cd" where it ended.
            b.CreateFont(0, Font{}).Select(0).BkMode(1).TextAlign(1).MoveTo(5, 20);
            b.TextOut(0, 0, "ab").TextOut(0, 0, "cd");
        });
        row("advances place each character", [](Both &b) {
            b.CreateFont(0, Font{}).Select(0).BkMode(1);
            // The characters start at x = 5, 55 and 85; the last advance places nothing.
            b.ExtTextOut(5, 20, 0, QRect(), "IWI", {50, 30, 0});
        });
        row("opaque and clipping rectangles", [](Both &b) {
            b.CreateFont(0, Font{}).Select(0).BkColor(kYellow);
            b.ExtTextOut(10, 10, 2, QRect(5, 5, 110, 50), "Op", {});
            // The clipping rectangle ends at (50, 80), and only the text inside it may show.
            b.BkMode(1).ExtTextOut(10, 60, 4, QRect(10, 60, 40, 20), "Clip", {});
        });
        row("the font by default", [](Both &b) { b.BkMode(1).TextOut(10, 10, "Def"); });

        // Map modes.
        row("window origin and extent", [](Both &b) {
            // Two units make a pixel, so the rectangle covers pixels 0 to 60 and the ellipse 60 to
            // 110, both ways.
            b.Window({1000, 1000}, {240, 240}).SolidNoPen(kRed);
            b.Rectangle(QRect(1000, 1000, 120, 120)).Ellipse(QRect(1120, 1120, 100, 100));
        });
        row("a window turned over by a negative extent", [](Both &b) {
            // Pixel x is (x - 240) * 120 / -240, so 0 lands on the right edge and 120 in the
            // middle: the rectangle fills the right half, 30 pixels high.
            b.Window({240, 0}, {-240, 240}).SolidNoPen(kGreen).Rectangle(QRect(0, 0, 120, 60));
            b.Pen(2, 0, 4, kBlue).Select(2).MoveTo(0, 0).LineTo(200, 200);
        });
        row("metric units run upwards", [](Both &b) {
            // Hundredths of a millimetre: the picture is 3175 of them square.
            b.W(0x020C, ByteSink().Words({-3175, 3175}));
            // Mode 3 has y growing upwards, which the Windows file matches with its negative
            // height. Coordinates below the origin are therefore negative, as in the rectangle
            // that follows.
            b.E(17, ByteSink().U32(3));
            b.SolidNoPen(kBlue).Rectangle(QRect(500, -2500, 1500, 1000));
        });
        row("isotropic: the window keeps its aspect", [](Both &b) {
            // A window of 240 x 480 in the enhanced file; the Windows file's window is the
            // square its isotropic mapping comes to.
            b.W(0x020C, ByteSink().Words({480, 480}));
            // The scales would be 0.5 across and 0.25 down; the isotropic mode takes the smaller
            // for both, and so 480 units come to 120 pixels each way.
            b.E(17, ByteSink().U32(7))
                .E(9, ByteSink().Longs({240, 480}))
                .E(11, ByteSink().Longs({kSide, kSide}));
            // Comes out 60 pixels wide and 120 high in both files.
            b.SolidNoPen(kRed).Rectangle(QRect(0, 0, 240, 480));
        });
        row("window scaled", [](Both &b) {
            b.Window({0, 0}, {120, 120});
            // Doubles the window to 240 x 240, so the 120-unit rectangle below covers 60 pixels.
            // Here the divisor precedes the multiplier, while the enhanced record has them the
            // other way round.
            b.W(0x0410, ByteSink().Words({1, 2, 1, 2}));
            b.E(32, ByteSink().Longs({2, 1, 2, 1}));
            b.SolidNoPen(kRed).Rectangle(QRect(0, 0, 120, 120));
        });

        // Bitmaps.
        row("stretch DIB, bottom row stored first",
            [](Both &b) { b.StretchDib(QRect(10, 10, 100, 100), QRect(0, 0, 2, 2)); });
        row("stretch DIB, part of the bitmap", [](Both &b) {
            // Row 1 from the bottom is the top row, so the first square is red and the second,
            // from row 0, yellow.
            b.StretchDib(QRect(0, 0, 60, 60), QRect(0, 1, 1, 1));
            b.StretchDib(QRect(60, 60, 60, 60), QRect(1, 0, 1, 1));
        });
        row("stretch DIB, top row stored first",
            [](Both &b) { b.StretchDib(QRect(0, 0, 120, 120), QRect(0, 0, 2, 1), Dib2x2(true)); });
        row("stretch DIB, mirrored",
            [](Both &b) { b.StretchDib(QRect(120, 0, -120, 120), QRect(0, 0, 2, 2)); });
        row("stretch DIB, combined by inverting", [](Both &b) {
            // Half of the bitmap is combined with green and half with the white paper.
            b.SolidNoPen(kGreen).Rectangle(QRect(0, 0, 60, 120));
            b.StretchDib(QRect(0, 0, 120, 120), QRect(0, 0, 2, 2), Dib2x2(), kSrcInvert);
        });
        row("stretch DIB, smooth stretching",
            [](Both &b) { b.StretchMode(4).StretchDib(QRect(0, 0, 120, 120), QRect(0, 0, 2, 2)); });
        row("stretch DIB of a bitmap that cannot be shown", [](Both &b) {
            // The rectangle gives the picture something to show, as the test rejects a blank one.
            b.SolidNoPen(kRed).Rectangle(QRect(0, 0, 60, 60));
            b.StretchDib(QRect(0, 0, 120, 120), QRect(0, 1, 1, 1), UnknownDib());
        });
        row("DIB to device", [](Both &b) {
            // A window of 4 units makes each unit 30 pixels, so (1, 1) is pixel (30, 30).
            b.Window({0, 0}, {4, 4}).SetDibToDevice({1, 1}, QRect(0, 0, 2, 2));
            b.SetDibToDevice({3, 0}, QRect(1, 1, 1, 1));
        });
        row("DIB to device, top row stored first", [](Both &b) {
            b.Window({0, 0}, {4, 4}).SetDibToDevice({0, 0}, QRect(0, 0, 2, 2), Dib2x2(true));
        });
        row("DIB blit", [](Both &b) {
            b.Window({0, 0}, {4, 4}).Blit(QRect(1, 1, 2, 2), QRect(0, 0, 2, 2));
            b.Blit(QRect(3, 3, 1, 1), QRect(1, 0, 1, 1));
        });
        row("DIB stretch-blit takes its source rows from the top", [](Both &b) {
            // The same source rectangle as in the partial StretchDib above, but row 1 counted from
            // the top is the bottom row, so this square is blue and not red.
            b.Blit(QRect(0, 0, 60, 60), QRect(0, 1, 1, 1));
            b.Blit(QRect(60, 0, 60, 120), QRect(0, 0, 2, 2));
        });
        row("pattern blits: brush, inverted, black and white", [](Both &b) {
            b.SolidNoPen(kRed).PatBlt(QRect(0, 0, 120, 60), kPatCopy);
            // The square lies half on the brush's colour and half on white paper, so both are
            // inverted.
            b.PatBlt(QRect(30, 30, 60, 60), kDstInvert);
            // These two operations paint plain black and plain white whatever the brush; the white
            // one lies inside the black one so that it shows.
            b.PatBlt(QRect(0, 100, 60, 20), 0x00000042).PatBlt(QRect(10, 105, 20, 10), 0x00FF0062);
        });

        // Selecting and deleting objects.
        row("a deleted object's slot is taken by the next one", [](Both &b) {
            // Blue takes slot 0 again after the red brush is deleted, and the pen gets 2, not 3.
            b.Brush(0, kRed).Brush(1, kGreen).Delete(0).Brush(0, kBlue).Pen(2, 5, 0, kBlack);
            b.Select(2).Select(0).Rectangle(QRect(0, 0, 60, 120));
            b.Select(1).Rectangle(QRect(60, 0, 60, 120));
        });
        row("a selected object stays in use after it is deleted", [](Both &b) {
            // The first rectangle is drawn while the deleted brush is still selected; the new one
            // in its slot comes into use only with the selection below.
            b.SolidNoPen(kRed).Delete(0).Brush(0, kBlue).Rectangle(QRect(10, 10, 50, 50));
            b.Select(0).Rectangle(QRect(60, 60, 50, 50));
        });
        row("selecting a slot never filled changes nothing",
            [](Both &b) { b.SolidNoPen(kGreen).Select(40).Rectangle(QRect(10, 10, 100, 100)); });
        row("pens, brushes and fonts select into their own places", [](Both &b) {
            b.Brush(0, kYellow).Pen(1, 0, 5, kRed).CreateFont(2, Font{});
            // Three selections in a row leave all three objects in use, as each replaces only an
            // object of its own kind.
            b.Select(2).Select(0).Select(1).TextColor(kBlue).BkMode(1);
            b.Rectangle(QRect(10, 10, 100, 100)).TextOut(20, 40, "Sel");
        });
        row("stock objects against objects of the same kind", [](Both &b) {
            // The Windows metafile has no records for stock objects, so a black brush and a null
            // pen are created in slots 0 and 1 instead.
            b.W(0x02FC, ByteSink().U16(0).Color(kBlack).U16(0));
            b.W(0x012D, ByteSink().Words({0}));
            b.W(0x02FA, ByteSink().U16(5).Words({0, 0}).Color(kBlack));
            b.W(0x012D, ByteSink().Words({1}));
            // The high bit marks a stock object: 4 is the black brush and 8 the null pen.
            b.E(37, ByteSink().U32(0x80000004)).E(37, ByteSink().U32(0x80000008));
            b.Rectangle(QRect(20, 20, 80, 80));
        });

        // Saved states.
        row("restoring brings back the objects and colours", [](Both &b) {
            b.SolidNoPen(kRed).SaveDc().Brush(2, kGreen).Select(2).BkMode(1).TextColor(kBlue);
            b.RestoreDc(-1).Rectangle(QRect(10, 10, 50, 50)).TextOut(60, 60, "Re");
        });
        row("restoring an absolute state, then one back", [](Both &b) {
            b.SolidNoPen(kRed).SaveDc().Brush(2, kGreen).Select(2).SaveDc();
            // Going back to state 1 drops all three saves and brings back red. Objects are not
            // part of a saved state, so slots 2 and 3 stay taken and the next brush is 4.
            b.Brush(3, kBlue).Select(3).SaveDc().RestoreDc(1).Rectangle(QRect(0, 0, 60, 60));
            // The save here is state 1 again, and -1 returns to yellow.
            b.Brush(4, kYellow).Select(4).SaveDc().Brush(5, kBlack).Select(5).RestoreDc(-1);
            b.Rectangle(QRect(60, 60, 60, 60));
        });
        row("restoring undoes clipping and the window", [](Both &b) {
            // The clip of 30 units is 60 pixels wide under this window.
            b.SolidNoPen(kRed).SaveDc().Window({0, 0}, {60, 60}).IntersectClip(QRect(0, 0, 30, 30));
            b.Rectangle(QRect(0, 0, 60, 60)).RestoreDc(-1);
            // This square lies outside the old clip, and under the old window it would fall off
            // the picture, so it shows only if both were restored.
            b.Brush(2, kBlue).Select(2).Rectangle(QRect(100, 100, 20, 20));
        });
        row("restoring a state never saved changes nothing", [](Both &b) {
            // Only one state has been saved, so neither -2 nor 3 exists and the green brush stays
            // selected.
            b.SolidNoPen(kRed).SaveDc().Brush(2, kGreen).Select(2).RestoreDc(-2).RestoreDc(3);
            b.Rectangle(QRect(10, 10, 100, 100));
        });

        // Clipping.
        row("clip rectangles: intersected, excluded, moved", [](Both &b) {
            b.SolidNoPen(kRed)
                .IntersectClip(QRect(0, 0, 80, 80))
                .ExcludeClip(QRect(20, 20, 20, 20));
            // Moving the region takes its hole along: it becomes 20 to 100 with 40 to 60 left out,
            // and the rectangle paints just that.
            b.OffsetClip(20, 20).Rectangle(QRect(0, 0, kSide, kSide));
        });
    }

    void sameInBothFormats()
    {
        QFETCH(Build, build);
        Both both;
        // One call fills both files, so they cannot drift apart in what the row asks for.
        build(both);
        const QImage wmf = Render(both.wmf.Bytes());
        const QImage emf = Render(both.emf.Bytes());
        // The sizes are compared first so that a coordinate inside one image is also inside the
        // other.
        QCOMPARE(wmf.size(), emf.size());

        int drawn = 0;
        int differing = 0;
        QPoint first(-1, -1);
        int worst = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Counted on the Windows metafile's image alone; any pixel other than opaque white
                // counts as drawn.
                drawn += wmf.pixel(x, y) != 0xFFFFFFFF ? 1 : 0;
                const int difference = Difference(wmf.pixel(x, y), emf.pixel(x, y));
                worst = std::max(worst, difference);
                // The count goes up only for a differing pixel, and its old value of zero marks
                // the first one, in order from the top left.
                if (difference > 0 && differing++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
        // Two blank images would agree, so without this check a row that both players ignore would
        // pass.
        QVERIFY2(drawn > 0, "the picture draws nothing, so it shows nothing either");
        if (differing > 0) {
            QFAIL(qPrintable(
                QStringLiteral("%1 pixels differ (by up to %2), the first at (%3, %4): %5 as "
                               "WMF, %6 as EMF")
                    .arg(differing)
                    .arg(worst)
                    .arg(first.x())
                    .arg(first.y())
                    .arg(QColor(wmf.pixel(first)).name(), QColor(emf.pixel(first)).name())));
        }
    }
};

// Creates the application object before the tests run, which Qt needs for drawing text. The
// include after it is there because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(MetafileParityTest)
#include "metafile_parity_test.moc"
