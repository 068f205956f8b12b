// Small metafiles written byte by byte, one per record kind, drawn into 100 x 100 pixels and
// checked at a few points.
#include "bytesink.h"
#include "emfwriter.h"
#include "metafile.h"
#include "metafileerror.h"
#include "testcolours.h"
#include "wmfwriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace tavelin;

namespace {

using namespace tavelin::metafiletest;

// One pixel position and the colour expected there. The positions in the tables are image pixels,
// not metafile units, so a row that sets a window or a larger box still gives its probes within 0
// to 99. The comparison allows a tolerance, so a probe should sit clear of edges, where
// antialiasing mixes two colours.
struct Probe {
    QPoint at;
    QColor color;
};
using Probes = QList<Probe>;

// ---- Windows metafile records ----

namespace wmf {

// The style comes before the colour and the hatch after it, each of the two in 16 bits. The
// defaults give a solid brush; the tables use style 1 for the null brush and style 2 for a hatched
// one, the case where the hatch number matters.
QByteArray Brush(QRgb color, int style = 0, int hatch = 0)
{
    return ByteSink()
        .U16(static_cast<std::uint16_t>(style))
        .Color(color)
        .U16(static_cast<std::uint16_t>(hatch));
}

// The width is stored as a point, so a second word follows it. It is written as 0 and must stay,
// or the colour would be read two bytes early.
QByteArray Pen(int style, int width, QRgb color)
{
    return ByteSink().U16(static_cast<std::uint16_t>(style)).Words({width, 0}).Color(color);
}

// kRed brush in slot 0 and the null pen in slot 1, both selected.
WmfWriter &RedNoPen(WmfWriter &w)
{
    // A Windows metafile record does not name the slot of the object it creates: the object goes
    // into the lowest free one. The order here therefore decides the numbers 0 and 1 used for
    // selecting, and the next object a test creates after this call is number 2.
    return w.Record(0x02FC, Brush(kRed))
        .Record(0x012D, ByteSink().Words({0}))
        .Record(0x02FA, Pen(5, 0, kBlack))
        .Record(0x012D, ByteSink().Words({1}));
}

// A 2 x 2 bitmap, 24 bits, stored bottom row first: red and green on top, blue and yellow
// below.
QByteArray Dib2x2()
{
    // The result is a 40-byte header followed by 16 bytes of pixels. The callers that need offsets
    // split it at byte 40, so a colour table or a longer header would mean changing them too.
    ByteSink dib;
    dib.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(16).I32(0).I32(0).U32(0).U32(0);
    // Pixels are stored as blue, green, red, so FF 00 00 is blue and 00 FF FF is yellow. Two
    // pixels take 6 bytes, and a row must end on a multiple of 4, hence the two zero bytes that
    // bring it to 8.
    dib.U8(0xFF).U8(0x00).U8(0x00).U8(0x00).U8(0xFF).U8(0xFF).Zeros(2); // blue, yellow
    dib.U8(0x00).U8(0x00).U8(0xFF).U8(0x00).U8(0xA0).U8(0x00).Zeros(2); // red, green
    return dib;
}

// The text comes before its position, and the position is y first. The bytes go out unchanged; the
// character set of the selected font decides which letters they mean.
QByteArray Text(const QByteArray &cp1251, int x, int y)
{
    ByteSink p;
    p.U16(static_cast<std::uint16_t>(cp1251.size())).Bytes(cp1251);
    // The position must start on a 16-bit boundary, so a text of odd length gets a zero byte. The
    // count written before it stays the unpadded length: "\xD8" is written as count 1, the byte
    // itself and one zero byte.
    if (cp1251.size() % 2 != 0) {
        p.U8(0);
    }
    return p.Words({y, x});
}

// Five words, eight single bytes and a face name field of 32 bytes. The character set is the
// fourth of the single bytes. A negative height asks for the height of the characters themselves
// rather than of the whole line cell.
QByteArray Font(int height, std::uint8_t charSet, const QByteArray &face)
{
    ByteSink p;
    p.Words({height, 0, 0, 0, 400}).U8(0).U8(0).U8(0).U8(charSet).U8(0).U8(0).U8(0).U8(0);
    // The name field has a fixed length, so the name is filled up with zeros: "Liberation Sans"
    // has 15 bytes and gets 17 more. A name must be shorter than 32 bytes to keep a terminating
    // zero.
    p.Bytes(face).Zeros(32 - static_cast<int>(face.size()));
    return p;
}

} // namespace wmf

// ---- Enhanced metafile records ----

namespace emf {

// The top bit marks a stock object. Such a number can be selected without a record that creates
// the object, and it cannot collide with the small slot numbers the tests hand out.
constexpr std::uint32_t kNullPen = 0x80000008;
constexpr std::uint32_t kBlackBrush = 0x80000004;

// Unlike its Windows metafile namesake, this record carries the slot its object goes into, and its
// numbers are 32 bits wide. A test picks the slot itself and must select the same number
// afterwards.
QByteArray Brush(std::uint32_t slot, QRgb color, int style = 0, int hatch = 0)
{
    return ByteSink()
        .U32(slot)
        .U32(static_cast<std::uint32_t>(style))
        .Color(color)
        .U32(static_cast<std::uint32_t>(hatch));
}

// As in the 16-bit pen, the width is a point whose second half is written as 0; here each half
// takes 32 bits. The slot comes first, so creation order does not matter.
QByteArray Pen(std::uint32_t slot, int style, int width, QRgb color)
{
    return ByteSink()
        .U32(slot)
        .U32(static_cast<std::uint32_t>(style))
        .Longs({width, 0})
        .Color(color);
}

// The whole payload of the records that hold one number, such as selecting an object or setting a
// mode.
QByteArray U32(std::uint32_t v)
{
    return ByteSink().U32(v);
}

// The rectangle that many drawing records begin with. Its right and bottom edges are inclusive, so
// 0 to 99 spans 100 pixels. It takes 16 bytes, which the hand-counted offsets in the bitmap and
// text records include.
QByteArray Bounds()
{
    return ByteSink().Longs({0, 0, 99, 99});
}

// kRed brush in slot 1 selected, with the stock null pen.
EmfWriter &RedNoPen(EmfWriter &w)
{
    // Slot 1 is taken after this call, so tests that need a second brush create it in slot 2. The
    // pen needs no slot because it is a stock object.
    return w.Record(39, Brush(1, kRed)).Record(37, U32(1)).Record(37, U32(kNullPen));
}

// The coordinates are given flat as x, y, x, y, and the point count is half the list's length, so
// the list must have an even number of entries. {10, 90, 50, 10, 90, 90} is written as count 3 and
// six words.
QByteArray Points16(std::initializer_list<int> xy)
{
    ByteSink p;
    p.Bytes(Bounds()).U32(static_cast<std::uint32_t>(xy.size() / 2)).Words(xy);
    return p;
}

// A point (x, y) goes to (m11 * x + m21 * y + dx, m12 * x + m22 * y + dy). With 0.5, 0, 0, 0.5,
// 50, 0 the corner (100, 100) lands on (100, 50).
QByteArray Xform(float m11, float m12, float m21, float m22, float dx, float dy)
{
    return ByteSink().F32(m11).F32(m12).F32(m21).F32(m22).F32(dx).F32(dy);
}

// StretchDIBits of the 2 x 2 bitmap over `dest`.
QByteArray StretchDiBits(QRect dest)
{
    // Offsets in the record count from its very start, including the 8 bytes of type and size that
    // are not part of this payload. Those 8, the bounds' 16, six numbers of 24 bytes, six more of
    // 24 and the destination size of 8 make 80, where the bitmap header begins. The pixels follow
    // it at 120. A field added before the bitmap shifts both offsets.
    const QByteArray dib = wmf::Dib2x2();
    const std::uint32_t bmiSize = 40;
    const auto bitsSize = static_cast<std::uint32_t>(dib.size() - 40);
    ByteSink p;
    p.Bytes(Bounds()).Longs({dest.x(), dest.y(), 0, 0, 2, 2});
    p.U32(80).U32(bmiSize).U32(80 + bmiSize).U32(bitsSize).U32(0).U32(kSrcCopy);
    p.Longs({dest.width(), dest.height()}).Bytes(dib);
    return p;
}

// A header of 32 bytes, then 16 bytes for each rectangle. The callers write the total in front of
// this data as a literal 48, which fits exactly one rectangle; two would need 64.
QByteArray RegionData(std::initializer_list<QRect> rects)
{
    ByteSink p;
    p.U32(32)
        .U32(1)
        .U32(static_cast<std::uint32_t>(rects.size()))
        .U32(static_cast<std::uint32_t>(rects.size() * 16))
        .Longs({0, 0, 100, 100});
    // The right and bottom edges are written as left plus width and top plus height, because
    // QRect::right() and bottom() lie one less. QRect(50, 0, 50, 100) becomes 50, 0, 100, 100,
    // with the far edges outside the region.
    for (const QRect &r : rects) {
        p.Longs({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return p;
}

} // namespace emf

// With TAVELIN_METAFILE_SEEDS set to a folder, the files of the record tables are also written
// there, as seeds for the fuzz target's corpus.
void KeepAsSeed(const QByteArray &bytes, const char *extension)
{
    const QString folder = qEnvironmentVariable("TAVELIN_METAFILE_SEEDS");
    if (folder.isEmpty()) {
        return;
    }
    // The row's name becomes the file name: lower case, with each run of other characters turned
    // into one hyphen, so "poly-polygon, alternate fill" gives "poly-polygon-alternate-fill". Rows
    // whose names differ only in punctuation or case would overwrite each other's file. The two
    // formats may share row names, since the extension keeps them apart.
    QString name = QString::fromUtf8(QTest::currentDataTag()).toLower();
    name.replace(QRegularExpression("[^a-z0-9]+"), "-");
    QFile file(folder + "/" + name + "." + extension);
    // A file that cannot be opened is passed over without a message, and the test's result does
    // not depend on it. The folder is not created here, so it has to exist beforehand. An existing
    // file of the same name is replaced.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// The white ground is what the kWhite probes rely on: an untouched pixel reads as white. At the
// default size, a drawing 100 units wide and high maps one unit to one pixel, which lets most rows
// use the same numbers for records and probes.
QImage Render(const QByteArray &bytes, QSize size = QSize(100, 100))
{
    return Metafile::FromBytes(bytes).ToImage(size, Qt::white);
}

// The three channels are compared one by one and the limit is inclusive; alpha is ignored. The
// default of 24 absorbs small differences in drawing, while the tests that sort pixels by colour
// pass 8 so that antialiased mixtures match neither colour.
bool Near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Describe(const QColor &c)
{
    return c.name();
}

void CheckProbes(const QImage &image, const Probes &probes)
{
    for (const Probe &probe : probes) {
        const QColor seen = image.pixelColor(probe.at);
        // A failing check by default returns from this function and not from the test that called
        // it. The failure is recorded and the remaining probes are skipped, but the caller goes
        // on, so steps placed after the call would still run.
        QVERIFY2(Near(seen, probe.color),
                 qPrintable(QStringLiteral("at (%1, %2): %3, expected %4")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(Describe(seen), Describe(probe.color))));
    }
}

// The bounding box of the pixels darker than mid-grey.
QRect DarkBounds(const QImage &image)
{
    // The rectangle starts out null, and uniting a null rectangle with another gives the other
    // one, so the first dark pixel sets the box. With no dark pixel it stays empty, which callers
    // test for. Full yellow has a grey value of 231 and counts as light; full blue, at 39, counts
    // as dark.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                bounds = bounds.united(QRect(x, y, 1, 1));
            }
        }
    }
    return bounds;
}

} // namespace

// The test tables store the probe lists by their meta type, which addColumn and QFETCH look up.
// The declaration has to stand at global scope, after the alias and before its first use in the
// class.
Q_DECLARE_METATYPE(Probes)

class MetafileRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and after each row of a table. It holds the
    // drawing code to painting into images without leaving a window behind.
    void cleanup() { QVERIFY(QGuiApplication::topLevelWindows().isEmpty()); }

    void wmfRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Probes>("probes");
        using W = WmfWriter;
        // Builds one file and stores its finished bytes, so the metafile is parsed later, when the
        // row runs. The default header carries a box of 100 x 100 units, which fits the default
        // image size. A row passes another header or box when that is what it tests.
        const auto row = [](const char *name, const std::function<void(W &)> &build,
                            const Probes &probes, W::Header header = W::Header::Placeable,
                            QRect box = QRect(0, 0, 100, 100)) {
            W w(header, box);
            build(w);
            QTest::newRow(name) << w.Bytes() << probes;
        };

        row("rectangle",
            [](W &w) {
                // Windows metafile records list their parameters in reverse: bottom, right, top,
                // left. The same reversal holds for most shapes below, where y comes before x and
                // the end point of an arc before its start.
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({80, 80, 20, 20}));
            },
            {{{50, 50}, kRed}, {{10, 10}, kWhite}, {{90, 90}, kWhite}});
        row("rectangle outline with a wide pen and the null brush",
            [](W &w) {
                // The pen straddles the outline: 10 wide on the edge at x = 20, it covers 15 to
                // 25. The probes on the left and bottom edges sit in the middle of that band, and
                // the centre stays white because the brush paints nothing.
                w.Record(0x02FC, wmf::Brush(kRed, 1))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x02FA, wmf::Pen(0, 10, kBlue))
                    .Record(0x012D, ByteSink().Words({1}))
                    .Record(0x041B, ByteSink().Words({80, 80, 20, 20}));
            },
            {{{50, 50}, kWhite}, {{20, 50}, kBlue}, {{50, 80}, kBlue}});
        row("rounded rectangle",
            [](W &w) {
                // The first two words are the height and width of the corner ellipse, so the
                // corner radius is 20. The top left corner curves around (30, 30); (12, 12) lies
                // about 25 away from there and stays white, while (50, 12) is on the straight part
                // of the top and is filled.
                wmf::RedNoPen(w).Record(0x061C, ByteSink().Words({40, 40, 90, 90, 10, 10}));
            },
            {{{50, 50}, kRed}, {{50, 12}, kRed}, {{12, 12}, kWhite}, {{88, 88}, kWhite}});
        row("ellipse",
            [](W &w) {
                wmf::RedNoPen(w).Record(0x0418, ByteSink().Words({90, 90, 10, 10}));
            },
            {{{50, 50}, kRed}, {{15, 15}, kWhite}, {{85, 50}, kRed}});
        row("polygon",
            [](W &w) {
                // Point lists are the exception to the reversed order: the count comes first, then
                // each point as x, y.
                wmf::RedNoPen(w).Record(0x0324, ByteSink().Words({3, 10, 90, 50, 10, 90, 90}));
            },
            {{{50, 70}, kRed}, {{15, 20}, kWhite}, {{85, 20}, kWhite}});
        row("poly-polygon, alternate fill",
            [](W &w) {
                // The number of polygons, the point count of each, then all the points in one run.
                // A line from the centre outwards crosses both squares' edges, an even number, so
                // the alternate rule leaves the inner square open.
                wmf::RedNoPen(w).Record(0x0538,
                                        ByteSink().Words({2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90,
                                                          30, 30, 70, 30, 70, 70, 30, 70}));
            },
            {{{20, 20}, kRed}, {{50, 50}, kWhite}, {{5, 5}, kWhite}});
        row("poly-polygon, winding fill",
            [](W &w) {
                // The same two squares as in the row before, after a record that sets the winding
                // rule. Both run in the same direction, so the centre is wound round twice and is
                // filled. If one square ran the other way, the windings would cancel and the row
                // would no longer tell the rules apart.
                wmf::RedNoPen(w)
                    .Record(0x0106, ByteSink().Words({2}))
                    .Record(0x0538, ByteSink().Words({2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30,
                                                      30, 70, 30, 70, 70, 30, 70}));
            },
            {{{20, 20}, kRed}, {{50, 50}, kRed}, {{5, 5}, kWhite}});
        row("polyline",
            [](W &w) {
                // The line starts at x = 10 and a cap of half the pen's width reaches back to 5,
                // so the probe at x = 2 stays white even with round or square ends.
                w.Record(0x02FA, wmf::Pen(0, 10, kBlue))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x0325, ByteSink().Words({2, 10, 50, 90, 50}));
            },
            {{{50, 50}, kBlue}, {{50, 30}, kWhite}, {{2, 50}, kWhite}});
        row("move-to and line-to",
            [](W &w) {
                // Positions are written as y, x. Each line has to leave its end as the new current
                // position: the second one runs from (90, 20) to (90, 80), and the probe at (90,
                // 50) is blue only if it starts where the first one stopped.
                w.Record(0x02FA, wmf::Pen(0, 6, kBlue))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x0214, ByteSink().Words({20, 10}))
                    .Record(0x0213, ByteSink().Words({20, 90}))
                    .Record(0x0213, ByteSink().Words({80, 90}));
            },
            {{{50, 20}, kBlue}, {{90, 50}, kBlue}, {{50, 50}, kWhite}});
        row("arc, counterclockwise from the start to the end point",
            [](W &w) {
                // In reading order the words are the end point (10, 50), the start point (90, 50)
                // and then the box, all with y first. Counterclockwise on the screen, the way from
                // the right to the left side leads over the top, so the bottom of the circle stays
                // white.
                w.Record(0x02FA, wmf::Pen(0, 6, kBlue))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x0817, ByteSink().Words({50, 10, 50, 90, 90, 90, 10, 10}));
            },
            {{{50, 10}, kBlue}, {{50, 90}, kWhite}, {{50, 50}, kWhite}});
        row("pie",
            [](W &w) {
                // The arc starts at (90, 50) and ends at (50, 10), which makes the upper right
                // quarter. Swapping the two points would fill the other three quarters and turn
                // all three probes round.
                wmf::RedNoPen(w).Record(0x081A, ByteSink().Words({10, 50, 50, 90, 90, 90, 10, 10}));
            },
            {{{65, 35}, kRed}, {{35, 35}, kWhite}, {{65, 65}, kWhite}});
        row("chord",
            [](W &w) {
                // The same arc as in the arc row, closed by a straight line at y = 50. The upper
                // half is filled and the lower one is not.
                wmf::RedNoPen(w).Record(0x0830, ByteSink().Words({50, 10, 50, 90, 90, 90, 10, 10}));
            },
            {{{50, 30}, kRed}, {{50, 70}, kWhite}});
        row("deleted objects free the lowest slot for the next one",
            [](W &w) {
                // Once slot 0 is free, the blue brush takes it and the pen gets 2. If freed slots
                // were not reused, the pen would be number 3 and the selections of 2 and 0 below
                // would find other objects. The left half is drawn with slot 0, the right half
                // with slot 1.
                w.Record(0x02FC, wmf::Brush(kRed))      // slot 0
                    .Record(0x02FC, wmf::Brush(kGreen)) // slot 1
                    .Record(0x01F0, ByteSink().Words({0}))
                    .Record(0x02FC, wmf::Brush(kBlue)) // slot 0 again
                    .Record(0x02FA, wmf::Pen(5, 0, kBlack))
                    .Record(0x012D, ByteSink().Words({2}))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x041B, ByteSink().Words({100, 50, 0, 0}))
                    .Record(0x012D, ByteSink().Words({1}))
                    .Record(0x041B, ByteSink().Words({100, 100, 0, 50}));
            },
            {{{25, 50}, kBlue}, {{75, 50}, kGreen}});
        row("restoring the device context brings back the brush",
            [](W &w) {
                // The green brush gets slot 2, because the shared setup already holds 0 and 1. It
                // is selected after the state is saved; -1 restores the most recently saved state,
                // so the red brush is current again when the rectangle is drawn.
                wmf::RedNoPen(w)
                    .Record(0x001E, {})
                    .Record(0x02FC, wmf::Brush(kGreen))
                    .Record(0x012D, ByteSink().Words({2}))
                    .Record(0x0127, ByteSink().Words({-1}))
                    .Record(0x041B, ByteSink().Words({80, 80, 20, 20}));
            },
            {{{50, 50}, kRed}});
        row(
            "window origin and extent map onto the picture",
            [](W &w) {
                // The plain header has no box, so the window decides what is shown. Its origin is
                // 1000 and its extent 200 units over 100 pixels; the rectangle from 1000 to 1100
                // therefore covers pixels 0 to 50.
                w.Record(0x020B, ByteSink().Words({1000, 1000}))
                    .Record(0x020C, ByteSink().Words({200, 200}));
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({1100, 1100, 1000, 1000}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}, {{75, 25}, kWhite}}, W::Header::Plain);
        row(
            "a window with a negative extent turns the picture over",
            [](W &w) {
                // With y first, the window starts at x = 0, y = 100 and has a height of -100, so a
                // y in the file lands on pixel 100 - y. The rectangle from y = 0 to 50 appears
                // between pixels 50 and 100, in the lower half.
                w.Record(0x020B, ByteSink().Words({100, 0}))
                    .Record(0x020C, ByteSink().Words({-100, 100}));
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({50, 50, 0, 0}));
            },
            {{{25, 75}, kRed}, {{25, 25}, kWhite}}, W::Header::Plain);
        row(
            "without a window the drawing's bounds fill the picture",
            [](W &w) {
                // With neither a box nor a window, the extent has to be found from the drawing
                // itself. The rectangle from 200 to 300 is all there is, so it fills the image
                // almost to the corners, where the probes sit.
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({300, 300, 200, 200}));
            },
            {{{3, 3}, kRed}, {{96, 96}, kRed}}, W::Header::Plain);
        row(
            "placeable box in other units",
            [](W &w) {
                // The box is 1440 units wide on a 100-pixel image, so 720 units come to 50 pixels.
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({720, 720, 0, 0}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}}, W::Header::Placeable, QRect(0, 0, 1440, 1440));
        row("intersect clip rectangle",
            [](W &w) {
                // The clip covers the upper left quarter and the rectangle the whole picture. Only
                // the part common to both is painted.
                wmf::RedNoPen(w)
                    .Record(0x0416, ByteSink().Words({50, 50, 0, 0}))
                    .Record(0x041B, ByteSink().Words({100, 100, 0, 0}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}, {{75, 25}, kWhite}});
        row("exclude clip rectangle, undone by restoring",
            [](W &w) {
                wmf::RedNoPen(w)
                    .Record(0x001E, {})
                    .Record(0x0415, ByteSink().Words({50, 50, 0, 0}))
                    .Record(0x041B, ByteSink().Words({100, 100, 0, 0}))
                    .Record(0x0127, ByteSink().Words({-1}))
                    .Record(0x02FC, wmf::Brush(kBlue))
                    .Record(0x012D, ByteSink().Words({2}))
                    .Record(0x041B, ByteSink().Words({100, 100, 90, 90}));
            },
            {{{25, 25}, kWhite}, {{75, 75}, kRed}, {{95, 95}, kBlue}});
        row("stretch DIB, bottom row stored first",
            [](W &w) {
                // The sizes and positions are reversed here too: source height and width, source y
                // and x, then the same for the destination. Each bitmap pixel is stretched to 50 x
                // 50, and the four probes sit at the centres of these squares, so a swapped axis
                // shows up as exchanged colours.
                w.Record(0x0F43, ByteSink()
                                     .U32(kSrcCopy)
                                     .U16(0)
                                     .Words({2, 2, 0, 0, 100, 100, 0, 0})
                                     .Bytes(wmf::Dib2x2()));
            },
            {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kYellow}});
        row("stretch DIB, part of the bitmap",
            [](W &w) {
                // The source's y counts from the bottom row of a bottom-up bitmap.
                w.Record(0x0F43, ByteSink()
                                     .U32(kSrcCopy)
                                     .U16(0)
                                     .Words({1, 1, 0, 1, 100, 100, 0, 0})
                                     .Bytes(wmf::Dib2x2()));
            },
            {{{50, 50}, kYellow}});
        row("DIB stretch-blit",
            [](W &w) {
                // The destination starts at (50, 50) and is 50 wide, so each bitmap pixel covers
                // 25 x 25. This record has no colour usage word between the raster operation and
                // the source size, unlike the stretch DIB record.
                w.Record(0x0B41, ByteSink()
                                     .U32(kSrcCopy)
                                     .Words({2, 2, 0, 0, 50, 50, 50, 50})
                                     .Bytes(wmf::Dib2x2()));
            },
            {{{60, 60}, kRed}, {{90, 90}, kYellow}, {{25, 25}, kWhite}});
        row("DIB stretch-blit takes its source rows from the top",
            [](W &w) {
                // The source words are the same as in the row that stretches part of the bitmap:
                // one pixel at x = 1, y = 0. Here y = 0 is the top row as seen, which gives green,
                // where the other record gives yellow. The two must not share one rule for the
                // source's y.
                w.Record(0x0B41, ByteSink()
                                     .U32(kSrcCopy)
                                     .Words({1, 1, 0, 1, 100, 100, 0, 0})
                                     .Bytes(wmf::Dib2x2()));
            },
            {{{50, 50}, kGreen}});
        row(
            "DIB blit",
            [](W &w) {
                // A plain blit does not scale by itself, so the enlargement has to come from the
                // box: it is 2 x 2 units, which makes one unit 50 pixels.
                w.Record(0x0940,
                         ByteSink().U32(kSrcCopy).Words({0, 0, 2, 2, 0, 0}).Bytes(wmf::Dib2x2()));
            },
            {{{25, 25}, kRed}, {{75, 75}, kYellow}}, W::Header::Placeable, QRect(0, 0, 2, 2));
        row("DIB blit without a bitmap paints the brush",
            [](W &w) {
                // The form without a bitmap carries one extra word, the third, ahead of the height
                // and width. Read with the layout of the other form, the fields after it would be
                // off by one.
                wmf::RedNoPen(w).Record(0x0940,
                                        ByteSink().U32(kPatCopy).Words({0, 0, 0, 50, 50, 0, 0}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}});
        row("pattern blit",
            [](W &w) {
                // Height and width come before y and x, so this is a strip 100 wide and 50 high
                // that starts at y = 50.
                wmf::RedNoPen(w).Record(0x061D, ByteSink().U32(kPatCopy).Words({50, 100, 50, 0}));
            },
            {{{50, 75}, kRed}, {{50, 25}, kWhite}});
        row("DIB pattern brush",
            [](W &w) {
                // The pattern is not enlarged with the drawing, so neighbouring pixels differ and
                // the probes lie one pixel apart. Even columns and rows take the bitmap's top left
                // pixel: (10, 10) is red, and (11, 10), one column on, is green.
                w.Record(0x0142, ByteSink().U16(5).U16(0).Bytes(wmf::Dib2x2()))
                    .Record(0x012D, ByteSink().Words({0}))
                    .Record(0x02FA, wmf::Pen(5, 0, kBlack))
                    .Record(0x012D, ByteSink().Words({1}))
                    .Record(0x041B, ByteSink().Words({100, 100, 0, 0}));
            },
            // The 2 x 2 pattern repeats in device pixels from the picture's corner.
            {{{10, 10}, kRed}, {{11, 10}, kGreen}, {{10, 11}, kBlue}, {{11, 11}, kYellow}});
        row("set pixel",
            [](W &w) {
                w.Record(0x041F, ByteSink().Color(kBlue).Words({40, 30}));
            },
            {{{30, 40}, kBlue}, {{31, 41}, kWhite}});
        row("records it does not know are skipped",
            [](W &w) {
                // The unknown records stand in front of the drawing, so they must be stepped over
                // by their stated size. A reader that stopped at them or lost its place would
                // leave the picture white.
                w.Record(0x0999, ByteSink().Words({1, 2, 3, 4, 5}))
                    .Record(0x0626, ByteSink().Words({15, 4, 1, 2}));
                wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({80, 80, 20, 20}));
            },
            {{{50, 50}, kRed}});
    }

    void wmfRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(Probes, probes);
        // The seed is written before the file is parsed, so a row that then fails, or even
        // crashes, still leaves its bytes in the folder.
        KeepAsSeed(file, "wmf");
        const QImage image = Render(file);
        CheckProbes(image, probes);
    }

    void emfRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Probes>("probes");
        using W = EmfWriter;
        const auto row = [](const char *name, const std::function<void(W &)> &build,
                            const Probes &probes) {
            W w;
            build(w);
            QTest::newRow(name) << w.Bytes() << probes;
        };

        row("rectangle",
            [](W &w) {
                // Enhanced records give rectangles in natural order, left, top, right, bottom,
                // with 32 bits a number. The same rectangle in the other table is written the
                // other way round.
                emf::RedNoPen(w).Record(43, ByteSink().Longs({20, 20, 80, 80}));
            },
            {{{50, 50}, kRed}, {{10, 10}, kWhite}, {{90, 90}, kWhite}});
        row("stock objects",
            [](W &w) {
                w.Record(37, emf::U32(emf::kBlackBrush))
                    .Record(37, emf::U32(emf::kNullPen))
                    .Record(43, ByteSink().Longs({20, 20, 80, 80}));
            },
            {{{50, 50}, kBlack}, {{10, 10}, kWhite}});
        row("polygon, 16-bit points",
            [](W &w) {
                emf::RedNoPen(w).Record(86, emf::Points16({10, 90, 50, 10, 90, 90}));
            },
            {{{50, 70}, kRed}, {{15, 20}, kWhite}});
        row("polyline, 16-bit points",
            [](W &w) {
                w.Record(38, emf::Pen(1, 0, 10, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(87, emf::Points16({10, 50, 90, 50}));
            },
            {{{50, 50}, kBlue}, {{50, 30}, kWhite}});
        row("polygon, 32-bit points",
            [](W &w) {
                emf::RedNoPen(w).Record(
                    3, ByteSink().Bytes(emf::Bounds()).U32(3).Longs({10, 90, 50, 10, 90, 90}));
            },
            {{{50, 70}, kRed}, {{15, 20}, kWhite}});
        row("poly-bezier",
            [](W &w) {
                // The curve starts and ends at y = 50 with both control points at y = 10. Halfway
                // along, y is (50 + 3 * 10 + 3 * 10 + 50) / 8 = 20, so (50, 20) is on the curve.
                // The control points' own height, (50, 10), stays white, which a polyline through
                // the points would not leave.
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(85, emf::Points16({10, 50, 10, 10, 90, 10, 90, 50}));
            },
            {{{50, 20}, kBlue}, {{50, 50}, kWhite}, {{50, 10}, kWhite}});
        row("poly-bezier-to from the current position",
            [](W &w) {
                // The current position serves as the first point of the curve, so the list holds
                // three points instead of four. The shape is the one of the row before.
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(27, ByteSink().Longs({10, 50}))
                    .Record(88, emf::Points16({10, 10, 90, 10, 90, 50}));
            },
            {{{50, 20}, kBlue}, {{50, 50}, kWhite}});
        row("poly-polygon, alternate fill",
            [](W &w) {
                // After the bounds come the number of polygons, the total number of points and
                // then the count of each polygon. The total must equal the sum of the counts, here
                // 4 + 4 = 8.
                emf::RedNoPen(w).Record(91, ByteSink()
                                                .Bytes(emf::Bounds())
                                                .U32(2)
                                                .U32(8)
                                                .U32(4)
                                                .U32(4)
                                                .Words({10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70,
                                                        30, 70, 70, 30, 70}));
            },
            {{{20, 20}, kRed}, {{50, 50}, kWhite}});
        row("poly-polygon, winding fill",
            [](W &w) {
                emf::RedNoPen(w)
                    .Record(19, emf::U32(2))
                    .Record(91, ByteSink()
                                    .Bytes(emf::Bounds())
                                    .U32(2)
                                    .U32(8)
                                    .U32(4)
                                    .U32(4)
                                    .Words({10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70,
                                            30, 70}));
            },
            {{{20, 20}, kRed}, {{50, 50}, kRed}});
        row("ellipse",
            [](W &w) {
                emf::RedNoPen(w).Record(42, ByteSink().Longs({10, 10, 90, 90}));
            },
            {{{50, 50}, kRed}, {{15, 15}, kWhite}});
        row("rounded rectangle",
            [](W &w) {
                emf::RedNoPen(w).Record(44, ByteSink().Longs({10, 10, 90, 90, 40, 40}));
            },
            {{{50, 50}, kRed}, {{50, 12}, kRed}, {{12, 12}, kWhite}});
        row("arc",
            [](W &w) {
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(45, ByteSink().Longs({10, 10, 90, 90, 90, 50, 10, 50}));
            },
            {{{50, 10}, kBlue}, {{50, 90}, kWhite}, {{50, 50}, kWhite}});
        row("arc-to draws a line from the current position",
            [](W &w) {
                // The arc begins at (90, 50), so reaching it from (90, 95) draws the right-hand
                // line. Its end at (10, 50) becomes the current position, from which the last
                // record draws the left-hand line. The figure is not closed, and (50, 95) between
                // the two open ends stays white.
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(27, ByteSink().Longs({90, 95}))
                    .Record(55, ByteSink().Longs({10, 10, 90, 90, 90, 50, 10, 50}))
                    .Record(54, ByteSink().Longs({10, 95}));
            },
            {{{90, 75}, kBlue}, {{50, 10}, kBlue}, {{10, 75}, kBlue}, {{50, 95}, kWhite}});
        row("angle arc",
            [](W &w) {
                // Centre, radius, start angle and sweep. Angle 0 points to the right and a
                // positive sweep runs counterclockwise, so half a turn goes over the top. The
                // record also joins the current position to the arc's start; both are (90, 50), so
                // no extra line appears.
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(27, ByteSink().Longs({90, 50}))
                    .Record(41, ByteSink().Longs({50, 50}).U32(40).F32(0).F32(180));
            },
            {{{50, 10}, kBlue}, {{50, 90}, kWhite}});
        row("chord",
            [](W &w) {
                emf::RedNoPen(w).Record(46, ByteSink().Longs({10, 10, 90, 90, 90, 50, 10, 50}));
            },
            {{{50, 30}, kRed}, {{50, 70}, kWhite}});
        row("poly-polyline, 16-bit points",
            [](W &w) {
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(90, ByteSink()
                                    .Bytes(emf::Bounds())
                                    .U32(2)
                                    .U32(4)
                                    .U32(2)
                                    .U32(2)
                                    .Words({10, 20, 90, 20, 10, 80, 90, 80}));
            },
            {{{50, 20}, kBlue}, {{50, 80}, kBlue}, {{50, 50}, kWhite}});
        row("poly-draw: moves, lines and a closed figure",
            [](W &w) {
                // There is one type byte for each point: 6 moves, 2 draws a line, and an added 1
                // closes the figure. Closing draws from (80, 80) back to (20, 20), and this
                // diagonal passes through (50, 50), the probe that proves it.
                w.Record(38, emf::Pen(1, 0, 6, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(92, ByteSink()
                                    .Bytes(emf::Bounds())
                                    .U32(3)
                                    .Words({20, 20, 80, 20, 80, 80})
                                    .U8(6)
                                    .U8(2)
                                    .U8(2 | 1));
            },
            {{{50, 20}, kBlue}, {{80, 50}, kBlue}, {{50, 50}, kBlue}, {{25, 75}, kWhite}});
        row("set pixel",
            [](W &w) {
                w.Record(15, ByteSink().Longs({30, 40}).Color(kBlue));
            },
            {{{30, 40}, kBlue}, {{31, 41}, kWhite}});
        row("scaled window extent",
            [](W &w) {
                // The map mode has to come first, since window and viewport extents have no effect
                // in the modes with fixed scales. The scaling record holds a multiplier and a
                // divisor for each axis; 2 / 1 turns the window of 100 into 200, and the rectangle
                // of 100 units shrinks to 50 pixels.
                emf::RedNoPen(w)
                    .Record(17, emf::U32(8))
                    .Record(9, ByteSink().Longs({100, 100}))
                    .Record(11, ByteSink().Longs({100, 100}))
                    .Record(32, ByteSink().Longs({2, 1, 2, 1}))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}});
        row("clipping moved by an offset",
            [](W &w) {
                // The clip is set to the upper left quarter and then shifted by 50 both ways, so
                // it ends up over the lower right one. The rectangle covers everything and shows
                // where the clip lies.
                emf::RedNoPen(w)
                    .Record(30, ByteSink().Longs({0, 0, 50, 50}))
                    .Record(26, ByteSink().Longs({50, 50}))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{75, 75}, kRed}, {{25, 25}, kWhite}});
        row("DIB pattern brush",
            [](W &w) {
                // The offsets count from the start of the record: 8 bytes of type and size and six
                // numbers of 4 bytes make 32, and the 40-byte bitmap header puts the pixels at 72.
                const QByteArray dib = wmf::Dib2x2();
                w.Record(94, ByteSink()
                                 .U32(1)
                                 .U32(0)
                                 .U32(32)
                                 .U32(40)
                                 .U32(72)
                                 .U32(static_cast<std::uint32_t>(dib.size() - 40))
                                 .Bytes(dib))
                    .Record(37, emf::U32(1))
                    .Record(37, emf::U32(emf::kNullPen))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{10, 10}, kRed}, {{11, 10}, kGreen}, {{10, 11}, kBlue}, {{11, 11}, kYellow}});
        row("pie",
            [](W &w) {
                emf::RedNoPen(w).Record(47, ByteSink().Longs({10, 10, 90, 90, 90, 50, 50, 10}));
            },
            {{{65, 35}, kRed}, {{35, 35}, kWhite}, {{65, 65}, kWhite}});
        row("pie, clockwise",
            [](W &w) {
                // The start and end points are those of the pie row above. Reversing the arc
                // direction takes the long way round, so the three quarters that were white there
                // are filled and the red one is left out.
                emf::RedNoPen(w)
                    .Record(57, emf::U32(2))
                    .Record(47, ByteSink().Longs({10, 10, 90, 90, 90, 50, 50, 10}));
            },
            {{{65, 35}, kWhite}, {{35, 35}, kRed}, {{65, 65}, kRed}});
        row("world transform",
            [](W &w) {
                emf::RedNoPen(w)
                    .Record(35, emf::Xform(0.5f, 0, 0, 0.5f, 50, 0))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{75, 25}, kRed}, {{25, 25}, kWhite}, {{75, 75}, kWhite}});
        row("world transform modified, then reset",
            [](W &w) {
                // The first change sets the matrix to a shift of 50 down; the second puts a
                // halving in front of it. Points are thus halved first and shifted after: y = 100
                // goes to 50 and then to 100. In the other order it would end at 75. The third
                // one, with mode 1, goes back to the identity, so the blue rectangle is placed in
                // plain pixels.
                emf::RedNoPen(w)
                    .Record(36, ByteSink().Bytes(emf::Xform(1, 0, 0, 1, 0, 50)).U32(4))
                    .Record(36, ByteSink().Bytes(emf::Xform(0.5f, 0, 0, 0.5f, 0, 0)).U32(2))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}))
                    .Record(36, ByteSink().Bytes(emf::Xform(1, 0, 0, 1, 0, 0)).U32(1))
                    .Record(39, emf::Brush(2, kBlue))
                    .Record(37, emf::U32(2))
                    .Record(43, ByteSink().Longs({90, 0, 100, 10}));
            },
            {{{25, 75}, kRed}, {{25, 25}, kWhite}, {{75, 75}, kWhite}, {{95, 5}, kBlue}});
        row("anisotropic map mode with window and viewport",
            [](W &w) {
                // The window starts at x = 500 and 1000 units cover 100 pixels. The left edge at
                // 500 lands on pixel 0 and the right edge at 1000 on pixel 50.
                emf::RedNoPen(w)
                    .Record(17, emf::U32(8))
                    .Record(9, ByteSink().Longs({1000, 1000}))
                    .Record(10, ByteSink().Longs({500, 0}))
                    .Record(11, ByteSink().Longs({100, 100}))
                    .Record(12, ByteSink().Longs({0, 0}))
                    .Record(43, ByteSink().Longs({500, 0, 1000, 500}));
            },
            {{{25, 25}, kRed}, {{75, 25}, kWhite}, {{25, 75}, kWhite}});
        row("isotropic map mode keeps the aspect",
            [](W &w) {
                // The two axes alone would give 1 pixel a unit across and 0.5 down. This mode
                // takes the smaller scale for both, so 100 x 200 units become 50 x 100 pixels. The
                // window extent must come before the viewport extent, because the adjustment is
                // made against the window.
                emf::RedNoPen(w)
                    .Record(17, emf::U32(7))
                    .Record(9, ByteSink().Longs({100, 200}))
                    .Record(11, ByteSink().Longs({100, 100}))
                    .Record(43, ByteSink().Longs({0, 0, 100, 200}));
            },
            {{{25, 50}, kRed}, {{75, 50}, kWhite}});
        // In this mode y grows upwards from the top left corner of the picture, so the bottom edge
        // needs a negative y. With a positive one the rectangle would lie above the picture.
        row("metric map mode runs upwards",
            [](W &w) {
                // Hundredths of a millimetre; 1323 of them are 50 pixels at 96 per inch.
                emf::RedNoPen(w)
                    .Record(17, emf::U32(3))
                    .Record(43, ByteSink().Longs({0, 0, 1323, -1323}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}, {{75, 25}, kWhite}});
        row("path filled",
            [](W &w) {
                // Between the begin and end records the lines are collected and not drawn. The
                // fill record then paints the finished path with the brush selected at that
                // moment.
                emf::RedNoPen(w)
                    .Record(59, {})
                    .Record(27, ByteSink().Longs({10, 90}))
                    .Record(54, ByteSink().Longs({50, 10}))
                    .Record(54, ByteSink().Longs({90, 90}))
                    .Record(61, {})
                    .Record(60, {})
                    .Record(62, emf::Bounds());
            },
            {{{50, 70}, kRed}, {{15, 20}, kWhite}});
        row("path stroked and filled",
            [](W &w) {
                // The rectangle goes into the path, and nothing shows until the last record
                // strokes and fills it. The pen is 8 wide and covers 16 to 24 around the edge at x
                // = 20, on top of the fill.
                w.Record(39, emf::Brush(1, kRed))
                    .Record(37, emf::U32(1))
                    .Record(38, emf::Pen(2, 0, 8, kBlue))
                    .Record(37, emf::U32(2))
                    .Record(59, {})
                    .Record(43, ByteSink().Longs({20, 20, 80, 80}))
                    .Record(60, {})
                    .Record(63, emf::Bounds());
            },
            {{{50, 50}, kRed}, {{20, 50}, kBlue}, {{10, 10}, kWhite}});
        row("path stroked only",
            [](W &w) {
                // The polyline-to record continues from the current position, so a single point is
                // enough for the line from (10, 50) to (90, 50).
                w.Record(38, emf::Pen(1, 0, 8, kBlue))
                    .Record(37, emf::U32(1))
                    .Record(59, {})
                    .Record(27, ByteSink().Longs({10, 50}))
                    .Record(89, emf::Points16({90, 50}))
                    .Record(60, {})
                    .Record(64, emf::Bounds());
            },
            {{{50, 50}, kBlue}, {{50, 30}, kWhite}});
        row("path selected as clipping",
            [](W &w) {
                // The circle becomes the clip instead of being painted. It touches the picture's
                // edges, and its radius is 50; (3, 3) is about 66 from the centre and stays white
                // although the rectangle covers it.
                emf::RedNoPen(w)
                    .Record(59, {})
                    .Record(42, ByteSink().Longs({0, 0, 100, 100}))
                    .Record(60, {})
                    .Record(67, emf::U32(5))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{50, 50}, kRed}, {{3, 3}, kWhite}, {{96, 96}, kWhite}});
        row("intersect clip rectangle, undone by restoring",
            [](W &w) {
                // The blue rectangle lies wholly outside the clip of 0 to 50, so it appears only
                // if restoring the state has lifted that clip.
                emf::RedNoPen(w)
                    .Record(33, {})
                    .Record(30, ByteSink().Longs({0, 0, 50, 50}))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}))
                    .Record(34, ByteSink().Longs({-1}))
                    .Record(39, emf::Brush(2, kBlue))
                    .Record(37, emf::U32(2))
                    .Record(43, ByteSink().Longs({90, 90, 100, 100}));
            },
            {{{25, 25}, kRed}, {{75, 75}, kWhite}, {{95, 95}, kBlue}});
        row("exclude clip rectangle",
            [](W &w) {
                emf::RedNoPen(w)
                    .Record(29, ByteSink().Longs({0, 0, 50, 50}))
                    .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            },
            {{{25, 25}, kWhite}, {{75, 75}, kRed}});
        row("clipping region, then reset",
            [](W &w) {
                // The first number is the size of the region data, a header of 32 and one
                // rectangle of 16 bytes. The second record has size 0 and no data, which together
                // with the same mode removes the clipping. The last rectangle crosses x = 25,
                // outside the region, to show that.
                emf::RedNoPen(w)
                    .Record(75, ByteSink().U32(48).U32(5).Bytes(
                                    emf::RegionData({QRect(50, 0, 50, 100)})))
                    .Record(43, ByteSink().Longs({0, 0, 100, 50}))
                    .Record(75, ByteSink().U32(0).U32(5))
                    .Record(43, ByteSink().Longs({0, 90, 100, 100}));
            },
            {{{75, 25}, kRed}, {{25, 25}, kWhite}, {{25, 95}, kRed}});
        row("fill region",
            [](W &w) {
                // The record names its brush by slot, after the size of the region data, so the
                // green brush is created but not selected.
                w.Record(39, emf::Brush(1, kGreen))
                    .Record(71, ByteSink()
                                    .Bytes(emf::Bounds())
                                    .U32(48)
                                    .U32(1)
                                    .Bytes(emf::RegionData({QRect(0, 0, 50, 50)})));
            },
            {{{25, 25}, kGreen}, {{75, 75}, kWhite}});
        row("stretch DIB bits",
            [](W &w) { w.Record(81, emf::StretchDiBits(QRect(0, 0, 100, 100))); },
            {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kYellow}});
        // A width of -100 from x = 100 runs to the left, so the bitmap is mirrored and its right
        // column appears on the left. QRect keeps the negative width as given.
        row("stretch DIB bits, mirrored by a negative width",
            [](W &w) { w.Record(81, emf::StretchDiBits(QRect(100, 0, -100, 100))); },
            {{{25, 25}, kGreen}, {{75, 25}, kRed}});
        row("bit blit with a bitmap",
            [](W &w) {
                // Enlargement comes from a window of 2 x 2 units over 100 pixels, because the blit
                // itself copies at the same size. The fixed part of the record, with its 8 leading
                // bytes, is 100 long, so the bitmap header starts at 100 and the pixels at 140.
                const QByteArray dib = wmf::Dib2x2();
                w.Record(17, emf::U32(8))
                    .Record(9, ByteSink().Longs({2, 2}))
                    .Record(11, ByteSink().Longs({100, 100}))
                    .Record(76, ByteSink()
                                    .Bytes(emf::Bounds())
                                    .Longs({0, 0, 2, 2})
                                    .U32(kSrcCopy)
                                    .Longs({0, 0})
                                    .Bytes(emf::Xform(1, 0, 0, 1, 0, 0))
                                    .Color(kWhite)
                                    .U32(0)
                                    .U32(100)
                                    .U32(40)
                                    .U32(140)
                                    .U32(static_cast<std::uint32_t>(dib.size() - 40))
                                    .Bytes(dib));
            },
            {{{25, 25}, kRed}, {{75, 75}, kYellow}});
        row("bit blit without a bitmap paints the brush",
            [](W &w) {
                // Offsets and sizes of 0 say that no bitmap follows, and the brush paints the
                // rectangle. That rectangle is x, y, width, height, not two corners: 0, 50, 100,
                // 50 is the lower half.
                emf::RedNoPen(w).Record(76, ByteSink()
                                                .Bytes(emf::Bounds())
                                                .Longs({0, 50, 100, 50})
                                                .U32(kPatCopy)
                                                .Longs({0, 0})
                                                .Bytes(emf::Xform(1, 0, 0, 1, 0, 0))
                                                .Color(kWhite)
                                                .U32(0)
                                                .U32(0)
                                                .U32(0)
                                                .U32(0)
                                                .U32(0));
            },
            {{{50, 75}, kRed}, {{50, 25}, kWhite}});
        row("geometric pen from the extended pen record",
            [](W &w) {
                // The four zeros after the slot are the offsets and sizes of a pattern bitmap,
                // which this pen lacks. A width of 12 around y = 50 covers 44 to 56, so the probes
                // at 45 and 55 tell it from a thin line.
                w.Record(95, ByteSink()
                                 .U32(1)
                                 .U32(0)
                                 .U32(0)
                                 .U32(0)
                                 .U32(0)
                                 .U32(0x00010000)
                                 .U32(12)
                                 .U32(0)
                                 .Color(kBlue)
                                 .U32(0)
                                 .U32(0))
                    .Record(37, emf::U32(1))
                    .Record(87, emf::Points16({10, 50, 90, 50}));
            },
            {{{50, 45}, kBlue}, {{50, 55}, kBlue}, {{50, 35}, kWhite}});
        row("records it does not know are skipped",
            [](W &w) {
                // The first record holds its own byte count in front of the text, and the second
                // carries a single number. Both precede the drawing, which appears only if reading
                // goes on after them.
                w.Record(70, ByteSink().U32(8).Bytes("comment!")).Record(250, emf::U32(1));
                emf::RedNoPen(w).Record(43, ByteSink().Longs({20, 20, 80, 80}));
            },
            {{{50, 50}, kRed}});
    }

    void emfRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(Probes, probes);
        KeepAsSeed(file, "emf");
        const QImage image = Render(file);
        CheckProbes(image, probes);
    }

    // Hatch lines keep the brush's colour, run in the hatch's direction and leave the
    // background between them: transparent shows what is below, opaque the background colour.
    void hatchedBrushes_data()
    {
        QTest::addColumn<int>("hatch");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QPoint>("step"); // from one hatch pixel to the next along its line
        QTest::addColumn<bool>("enhanced");
        QTest::newRow("horizontal, transparent") << 0 << false << QPoint(1, 0) << false;
        QTest::newRow("vertical, opaque") << 1 << true << QPoint(0, 1) << false;
        QTest::newRow("downward diagonal") << 2 << false << QPoint(1, 1) << false;
        QTest::newRow("upward diagonal") << 3 << true << QPoint(1, -1) << false;
        QTest::newRow("enhanced: horizontal, opaque") << 0 << true << QPoint(1, 0) << true;
        QTest::newRow("enhanced: upward diagonal") << 3 << false << QPoint(1, -1) << true;
    }

    void hatchedBrushes()
    {
        QFETCH(int, hatch);
        QFETCH(bool, opaque);
        QFETCH(QPoint, step);
        QFETCH(bool, enhanced);
        QByteArray file;
        if (enhanced) {
            EmfWriter w;
            // The yellow background colour is set in the transparent rows as well. If the mode
            // were ignored there, yellow would show between the lines and fail the check for
            // white.
            w.Record(18, emf::U32(opaque ? 2 : 1))
                .Record(25, ByteSink().Color(kYellow))
                .Record(39, emf::Brush(1, kBlue, 2, hatch))
                .Record(37, emf::U32(1))
                .Record(37, emf::U32(emf::kNullPen))
                .Record(43, ByteSink().Longs({0, 0, 100, 100}));
            file = w.Bytes();
        } else {
            WmfWriter w;
            // The same picture in the older format: the brush gets slot 0 and the pen slot 1 by
            // the order of creation, and the rectangle is written in reverse.
            w.Record(0x0102, ByteSink().Words({opaque ? 2 : 1}))
                .Record(0x0201, ByteSink().Color(kYellow))
                .Record(0x02FC, wmf::Brush(kBlue, 2, hatch))
                .Record(0x012D, ByteSink().Words({0}))
                .Record(0x02FA, wmf::Pen(5, 0, kBlack))
                .Record(0x012D, ByteSink().Words({1}))
                .Record(0x041B, ByteSink().Words({100, 100, 0, 0}));
            file = w.Bytes();
        }
        const QImage image = Render(file);
        int lines = 0;
        int gaps = 0;
        // The scan keeps 20 pixels away from the border, so the neighbour one step further along a
        // line is still inside the picture and inside the hatched rectangle.
        for (int y = 20; y < 80; ++y) {
            for (int x = 20; x < 80; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (Near(c, QColor(kBlue), 8)) {
                    ++lines;
                    // From any hatch pixel, one step in the expected direction must meet the line
                    // again. A hatch running another way would soon lead into a gap.
                    QVERIFY(Near(image.pixelColor(QPoint(x, y) + step), QColor(kBlue), 8));
                } else {
                    ++gaps;
                    QVERIFY(Near(c, opaque ? QColor(kYellow) : QColor(kWhite), 8));
                }
            }
        }
        // 3600 pixels are looked at. The first limit rules out a brush that drew few lines or
        // none, the second one that came out solid; the loop alone would pass in both cases. Lines
        // one pixel wide at every eighth row, for example, give about 450.
        QVERIFY(lines > 200);
        QVERIFY(gaps > lines);
    }

    void textIsDrawnInItsFontAndColour_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("expected"); // where the dark pixels must lie, roughly
        // Text out of "ШШ" (Windows-1251) 40 pixels high from the top left corner (10, 10).
        WmfWriter textOut;
        // The font goes into slot 0 and has to be selected before the text record, since it
        // supplies both the size and the character set that turns the bytes D8 into letters. The
        // transparent mode keeps the background out of the picture.
        textOut.Record(0x02FB, wmf::Font(-40, 204, "Liberation Sans"))
            .Record(0x012D, ByteSink().Words({0}))
            .Record(0x0102, ByteSink().Words({1}))
            .Record(0x0521, wmf::Text("\xD8\xD8", 10, 10));
        QTest::newRow("text out, top left") << textOut.Bytes() << QRect(10, 10, 70, 40);

        // Centred on (50, 70) at the baseline.
        WmfWriter centred;
        // The alignment combines centring across, 6, with the baseline as the vertical reference,
        // 24. The given y is then the lower edge of the capitals, so the expected box ends at 70
        // and reaches the same distance to both sides of x = 50.
        centred.Record(0x02FB, wmf::Font(-40, 204, "Liberation Sans"))
            .Record(0x012D, ByteSink().Words({0}))
            .Record(0x0102, ByteSink().Words({1}))
            .Record(0x012E, ByteSink().Words({6 | 24}))
            .Record(0x0521, wmf::Text("\xD8\xD8", 50, 70));
        QTest::newRow("text out, centred on the baseline")
            << centred.Bytes() << QRect(15, 40, 70, 30);

        // Extended text out with advances 60 apart: the two letters stand far apart.
        WmfWriter spaced;
        // The four words are y, x, the number of characters and the options. With options of 0 no
        // rectangle follows, and the text comes next. Its two bytes need no padding before the
        // advances. The second letter starts at 5 + 60 = 65.
        spaced.Record(0x02FB, wmf::Font(-40, 204, "Liberation Sans"))
            .Record(0x012D, ByteSink().Words({0}))
            .Record(0x0102, ByteSink().Words({1}))
            .Record(0x0A32, ByteSink().Words({10, 5, 2, 0}).Bytes("\xD8\xD8").Words({60, 60}));
        QTest::newRow("extended text out with advances") << spaced.Bytes() << QRect(5, 10, 90, 40);

        // The enhanced form: Unicode text, a font of the enhanced kind.
        ByteSink font;
        // The slot is followed by the same fields as in the 16-bit font, with the five numbers in
        // 32 bits and the character set again as the fourth single byte.
        font.U32(1).Longs({-40, 0, 0, 0, 400}).U8(0).U8(0).U8(0).U8(204).Zeros(4);
        for (QChar c : QStringLiteral("Liberation Sans")) {
            font.U16(c.unicode());
        }
        // The name field holds 32 UTF-16 units, 64 bytes. The 15 stands for the length of the name
        // above and must change together with it.
        font.Zeros(64 - 2 * 15);
        EmfWriter enhanced;
        // Both offsets count from the start of the record. The fixed part takes 76 bytes with its
        // 8 leading ones, so the text begins there; two characters of 2 bytes put the advances at
        // 80. A longer text moves the second offset, and an odd number of characters needs
        // padding.
        enhanced.Record(82, font)
            .Record(37, emf::U32(1))
            .Record(18, emf::U32(1))
            .Record(84, ByteSink()
                            .Bytes(emf::Bounds())
                            .U32(1)
                            .F32(1)
                            .F32(1)
                            .Longs({10, 10})
                            .U32(2)
                            .U32(76)
                            .U32(0)
                            .Longs({0, 0, 0, 0})
                            .U32(80)
                            .U16(0x0428)
                            .U16(0x0428)
                            .Longs({30, 30}));
        QTest::newRow("enhanced extended text out") << enhanced.Bytes() << QRect(10, 10, 60, 40);
    }

    void textIsDrawnInItsFontAndColour()
    {
        QFETCH(QByteArray, file);
        QFETCH(QRect, expected);
        const QImage image = Render(file);
        const QRect dark = DarkBounds(image);
        // This comes first because an image without text has no meaningful box to compare, and the
        // message then names the real cause.
        QVERIFY2(!dark.isEmpty(), "no text drawn");
        // A pixel or three of slack for the glyphs' side bearings and antialiasing.
        QVERIFY2(expected.adjusted(-3, -3, 3, 3).contains(dark),
                 qPrintable(QStringLiteral("text at %1,%2 %3x%4")
                                .arg(dark.x())
                                .arg(dark.y())
                                .arg(dark.width())
                                .arg(dark.height())));
        // The box above sets an upper limit only, so a tiny glyph inside it would pass. These two
        // lines set the lower one: for an expected 70 x 40 the text must be more than 46 wide and
        // more than 20 high.
        QVERIFY(dark.width() > expected.width() * 2 / 3);
        QVERIFY(dark.height() > expected.height() / 2);
    }

    void advancesPlaceEachCharacter()
    {
        WmfWriter w;
        w.Record(0x02FB, wmf::Font(-40, 204, "Liberation Sans"))
            .Record(0x012D, ByteSink().Words({0}))
            .Record(0x0102, ByteSink().Words({1}))
            .Record(0x0A32, ByteSink().Words({10, 5, 2, 0}).Bytes("II").Words({70, 0}));
        const QImage image = Render(w.Bytes());
        // Tells whether any pixel in the columns from `from` up to, but not including, `to` is
        // dark, over the full height of the picture.
        const auto darkInColumns = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < 100; ++y) {
                    if (qGray(image.pixel(x, y)) < 128) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(darkInColumns(5, 20));
        QVERIFY(!darkInColumns(25, 70));
        QVERIFY(darkInColumns(75, 90));
    }

    // Text given as glyph numbers of the writer's font is left out; its rectangle is painted.
    void glyphNumberTextIsLeftOut()
    {
        EmfWriter w;
        // The rectangle is painted because of the opaque option, in the background colour set
        // first. An offset of 0 for the advances says there are none. The probe at (15, 15) lies
        // where the first letter would begin if the numbers were drawn as characters.
        w.Record(25, ByteSink().Color(kYellow))
            .Record(84, ByteSink()
                            .Bytes(emf::Bounds())
                            .U32(1)
                            .F32(1)
                            .F32(1)
                            .Longs({10, 10})
                            .U32(2)
                            .U32(76)
                            .U32(0x0010 | 0x0002) // glyph numbers, opaque
                            .Longs({0, 0, 100, 100})
                            .U32(0)
                            .U16(0x24)
                            .U16(0x25));
        const QImage image = Render(w.Bytes());
        QVERIFY(DarkBounds(image).isEmpty());
        CheckProbes(image, {{{50, 50}, kYellow}, {{15, 15}, kYellow}});
    }

    void opaqueBackgroundFillsBehindText()
    {
        WmfWriter w;
        // No record sets the background mode here, so this also checks that it starts out opaque.
        w.Record(0x02FB, wmf::Font(-40, 204, "Liberation Sans"))
            .Record(0x012D, ByteSink().Words({0}))
            .Record(0x0201, ByteSink().Color(kYellow))
            .Record(0x0209, ByteSink().Color(kBlue))
            .Record(0x0521, wmf::Text("\xD8", 10, 10));
        const QImage image = Render(w.Bytes());
        int yellow = 0;
        int blue = 0;
        for (int y = 10; y < 50; ++y) {
            for (int x = 10; x < 40; ++x) {
                // The tight tolerance counts pixels of the pure colours and leaves out the mixed
                // ones at the edges of the letter.
                yellow += Near(image.pixelColor(x, y), QColor(kYellow), 8) ? 1 : 0;
                blue += Near(image.pixelColor(x, y), QColor(kBlue), 8) ? 1 : 0;
            }
        }
        QVERIFY(yellow > 100);
        QVERIFY(blue > 100);
        // The background belongs behind the text alone. A pixel far from it must be exactly white,
        // without tolerance.
        QCOMPARE(image.pixelColor(80, 80), QColor(Qt::white));
    }

    // The picture is stretched over the whole target, whatever its proportions, and drawn
    // only there.
    void stretchedIntoAnyRectangle()
    {
        WmfWriter w;
        // The rectangle fills the left half of the box, so its right edge shows how the width was
        // scaled.
        wmf::RedNoPen(w).Record(0x041B, ByteSink().Words({100, 50, 0, 0}));
        const Metafile metafile = Metafile::FromBytes(w.Bytes());
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::green);
        // The target covers x from 20 to 180 and y from 10 to 50, with different scales across and
        // down. The red half ends at x = 100, between the probes at 95 and 105. The last three
        // probes lie outside the target on the left, above and below.
        metafile.Draw(painter, QRectF(20, 10, 160, 40));
        QCOMPARE(painter.pen().color(), QColor(Qt::green)); // the painter's state is kept
        // The painter has to finish before the image is read, so that all drawing has reached its
        // pixels.
        painter.end();
        CheckProbes(image, {{{25, 15}, kRed},
                            {{95, 45}, kRed},
                            {{105, 30}, kWhite},
                            {{10, 30}, kWhite},
                            {{100, 5}, kWhite},
                            {{100, 55}, kWhite}});
    }

    void naturalSize_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        // The natural size is in pixels at 96 an inch. With 96 units an inch the box's numbers
        // carry over unchanged.
        QTest::newRow("placeable, 96 units an inch")
            << WmfWriter(WmfWriter::Header::Placeable, QRect(0, 0, 120, 80), 96).Bytes()
            << QSize(120, 80);
        // 1440 units are one inch and so 96 pixels; 720 units are half of that, 48.
        QTest::newRow("placeable, 1440 units an inch")
            << WmfWriter(WmfWriter::Header::Placeable, QRect(0, 0, 1440, 720), 1440).Bytes()
            << QSize(96, 48);
        WmfWriter plain(WmfWriter::Header::Plain);
        // The words are height and then width, so the window is 40 wide and 30 high. The plain
        // header says nothing about units, and the window's numbers are taken as pixels.
        plain.Record(0x020C, ByteSink().Words({30, 40}));
        QTest::newRow("plain header: the window") << plain.Bytes() << QSize(40, 30);
        QTest::newRow("enhanced: the frame")
            << EmfWriter(QRect(0, 0, 200, 50)).Bytes() << QSize(200, 50);
    }

    void naturalSize()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QCOMPARE(Metafile::FromBytes(file).size(), size);
    }

    void formatIsToldByContent()
    {
        // FromBytes gets nothing but the bytes, with no file name or hint. Both Windows headers
        // are tried because the placeable one puts a block of its own in front, so the two kinds
        // of file begin differently.
        QCOMPARE(Metafile::FromBytes(WmfWriter().Bytes()).format(), Metafile::Format::Wmf);
        QCOMPARE(Metafile::FromBytes(WmfWriter(WmfWriter::Header::Plain).Bytes()).format(),
                 Metafile::Format::Wmf);
        QCOMPARE(Metafile::FromBytes(EmfWriter().Bytes()).format(), Metafile::Format::Emf);
    }
};

// The generated main creates the application object that drawing text with fonts needs. The class
// is defined in a source file, so the moc output is included after it, where the full definition
// is visible.
QTEST_MAIN(MetafileRecordsTest)
#include "metafile_records_test.moc"
