// Damaged metafiles, the bitmap kinds inside them and the character sets of their text.
#include "bytesink.h"
#include "charsettext.h"
#include "dibdecoder.h"
#include "emfwriter.h"
#include "metafile.h"
#include "metafileerror.h"
#include "recordreader.h"
#include "testcolours.h"
#include "wmfwriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelin;

namespace {

using namespace tavelin::metafiletest;

// A pixel a decoded bitmap must show, with `at` counted from the top left whatever the order of
// the stored rows.
struct Pixel {
    QPoint at;
    QColor color;
};
using Pixels = QList<Pixel>;

// A 40-byte bitmap header with image size and resolution left at 0. A negative height means that
// the top row is stored first, and `colorsUsed` of 0 means a full table: two entries at 1 bit.
QByteArray InfoHeader(int width, int height, int bits, std::uint32_t compression = 0,
                      std::uint32_t colorsUsed = 0)
{
    return ByteSink()
        .U32(40)
        .I32(width)
        .I32(height)
        .U16(1)
        .U16(static_cast<std::uint16_t>(bits))
        .U32(compression)
        .U32(0)
        .I32(0)
        .I32(0)
        .U32(colorsUsed)
        .U32(0);
}

// A sound 24-bit bitmap of 56 bytes: the header, then two rows of 6 bytes padded to 8. Pixels are
// blue-green-red and the bottom row comes first, so blue and yellow lie under red and green.
QByteArray Dib2x2()
{
    ByteSink dib;
    dib.Bytes(InfoHeader(2, 2, 24));
    dib.U8(0xFF).U8(0x00).U8(0x00).U8(0x00).U8(0xFF).U8(0xFF).Zeros(2);
    dib.U8(0x00).U8(0x00).U8(0xFF).U8(0x00).U8(0xA0).U8(0x00).Zeros(2);
    return dib;
}

// Parameters of the Windows stretch record 0x0F43. The words run backwards: source height, width,
// y and x, then the same four for the destination, so 2 x 2 pixels fill 100 x 100.
QByteArray StretchDib(const QByteArray &dib)
{
    return ByteSink().U32(kSrcCopy).U16(0).Words({2, 2, 0, 0, 100, 100, 0, 0}).Bytes(dib);
}

// Writes a 32-bit value into a copy of `bytes` at `offset`.
QByteArray Patched(QByteArray bytes, int offset, std::uint32_t value)
{
    const QByteArray le = ByteSink().U32(value);
    bytes.replace(offset, 4, le);
    return bytes;
}

// The 16 bytes of bounds that open the parameters of many enhanced records. The corners are
// inclusive, so 0 to 99 covers the writer's default 100 pixels.
QByteArray EmfBounds()
{
    return ByteSink().Longs({0, 0, 99, 99});
}

// Parameters of the enhanced text record. Offsets count from the start of the record, with its 8
// bytes of type and size: the two letters lie at 76 and their advances at 80. Any other offset
// passed here points elsewhere on purpose.
QByteArray EmfText(std::uint32_t count, std::uint32_t stringAt, std::uint32_t dxAt)
{
    return ByteSink()
        .Bytes(EmfBounds())
        .U32(1)
        .F32(1)
        .F32(1)
        .Longs({10, 10})
        .U32(count)
        .U32(stringAt)
        .U32(0)
        .Longs({0, 0, 0, 0})
        .U32(dxAt)
        .U16('A')
        .U16('B')
        .Longs({10, 10});
}

// Parameters of the enhanced stretch record. Counted from the record's start, the bitmap header
// lies at 80 and its bits at 120, so 40 and 16 are the sizes that fit; the tests pass one of them
// too large.
QByteArray EmfStretchDiBits(std::uint32_t bmiSize, std::uint32_t bitsSize)
{
    const QByteArray dib = Dib2x2();
    return ByteSink()
        .Bytes(EmfBounds())
        .Longs({0, 0, 0, 0, 2, 2})
        .U32(80)
        .U32(bmiSize)
        .U32(120)
        .U32(bitsSize)
        .U32(0)
        .U32(kSrcCopy)
        .Longs({100, 100})
        .Bytes(dib);
}

} // namespace

// QTest stores data columns as meta-types, so the list must be declared before a column can hold
// it.
Q_DECLARE_METATYPE(Pixels)

class MetafileInputTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this after each test function and each data row; neither reading nor drawing may
    // leave a window behind.
    void cleanup() { QVERIFY(QGuiApplication::topLevelWindows().isEmpty()); }

    // Each row pairs a damaged file with a part of the message it must cause, so a row passes only
    // when the intended check finds the damage, not when some other one happens to.
    void damagedFilesAreErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem");
        using WH = WmfWriter::Header;

        QTest::newRow("empty file") << QByteArray() << "neither a Windows nor an enhanced";
        QTest::newRow("text file") << QByteArray("Not a picture at all, only some text.\r\n")
                                   << "neither a Windows nor an enhanced";
        // The key alone makes the file count as a Windows one, so the error comes from reading the
        // rest of the placeable header, of which 8 bytes out of 22 are there.
        QTest::newRow("placeable key and nothing else")
            << QByteArray(ByteSink().U32(0x9AC6CDD7).Zeros(4)) << "runs past the end";
        // The placeable header takes exactly the first 22 bytes, so nothing is left for the header
        // after it.
        QTest::newRow("placeable header without the metafile header")
            << WmfWriter().Bytes().left(22) << "fewer bytes than a metafile header";
        // Byte 22 starts the header behind the placeable one. The new value keeps type 1 but gives
        // a header size of 10 words instead of 9.
        QTest::newRow("metafile header of the wrong size")
            << Patched(WmfWriter().Bytes(), 22, 0x000A0001) << "no metafile header";
        // Windows record sizes count 16-bit words: 100 words are 200 bytes, while the record has
        // 14.
        QTest::newRow("record size past the end of the file")
            << WmfWriter()
                   .Raw(ByteSink().U32(100).U16(0x041B).Words({1, 2, 3, 4}))
                   .Bytes(WmfWriter::Ending::Open)
            << "runs past the end of the file";
        // The size and type of a record take 3 words by themselves. A size of 0 would also never
        // move the reader on to the next record.
        QTest::newRow("record size zero")
            << WmfWriter().Raw(ByteSink().U32(0).U16(0x041B)).Bytes() << "smaller than its own";
        // Two bytes are left where a record's size and type need six.
        QTest::newRow("record header cut off")
            << WmfWriter(WH::Plain).Raw(ByteSink().U16(3)).Bytes(WmfWriter::Ending::Open)
            << "cut off";
        // 50 points of 4 bytes are announced and one is present.
        QTest::newRow("polygon with more points than its record")
            << WmfWriter().Record(0x0324, ByteSink().Words({50, 1, 2})).Bytes()
            << "runs past the end of the record";
        // Three polygons need three point counts, but only one follows.
        QTest::newRow("poly-polygon counts past its record")
            << WmfWriter().Record(0x0538, ByteSink().Words({3, 4})).Bytes()
            << "runs past the end of the record";
        QTest::newRow("text longer than its record")
            << WmfWriter().Record(0x0521, ByteSink().Words({40}).Bytes("ab")).Bytes()
            << "runs past the end of the record";
        // After y, x and a length of 2, the options value 6 calls for a rectangle of four words,
        // and a single word follows.
        QTest::newRow("extended text with its rectangle cut short")
            << WmfWriter().Record(0x0A32, ByteSink().Words({0, 0, 2, 6, 1})).Bytes()
            << "runs past the end of the record";
        // Height and width are there; the fields from the escapement on are missing.
        QTest::newRow("font cut short")
            << WmfWriter().Record(0x02FB, ByteSink().Words({-40, 0})).Bytes()
            << "runs past the end of the record";
        // The bitmap header gives its size as 40 bytes, of which the record holds 8.
        QTest::newRow("bitmap header past its record")
            << WmfWriter().Record(0x0F43, StretchDib(ByteSink().U32(40).I32(2))).Bytes()
            << "runs past the end of the record";
        // The first field of a bitmap is the size of its header, and 20 belongs to no known kind.
        QTest::newRow("bitmap header of no known size")
            << WmfWriter().Record(0x0F43, StretchDib(Patched(Dib2x2(), 0, 20))).Bytes()
            << "bitmap header of an unknown size";
        // Of the 16 bytes of pixels, 12 remain.
        QTest::newRow("bitmap bits shorter than the bitmap")
            << WmfWriter().Record(0x0F43, StretchDib(Dib2x2().chopped(4))).Bytes()
            << "bits shorter than the bitmap";
        // 256 table entries of 4 bytes need 1024 bytes, but the record ends right after the bitmap
        // header.
        QTest::newRow("bitmap colour table past its record")
            << WmfWriter().Record(0x0F43, StretchDib(InfoHeader(2, 2, 8, 0, 256))).Bytes()
            << "runs past the end of the record";
        // The rectangle in front is sound, so this row fails if records are played as they are
        // read instead of being checked first.
        QTest::newRow("damage after records that draw")
            << WmfWriter()
                   .Record(0x041B, ByteSink().Words({80, 80, 20, 20}))
                   .Raw(ByteSink().U32(1000).U16(0x041B))
                   .Bytes(WmfWriter::Ending::Open)
            << "runs past the end of the file";

        // A sound file of 128 bytes, header and closing record, for the rows that patch one field:
        // the header size at byte 4, the signature at 40 or the file size at 48.
        const QByteArray emf = EmfWriter().Bytes();
        QTest::newRow("enhanced: signature wrong")
            << Patched(emf, 40, 0x464D4521) << "neither a Windows nor an enhanced";
        // Even the shortest enhanced header has 88 bytes.
        QTest::newRow("enhanced: header below its smallest size")
            << Patched(emf, 4, 80) << "no enhanced metafile header";
        QTest::newRow("enhanced: header past the file")
            << Patched(emf, 4, 100000) << "runs past the end of the file";
        QTest::newRow("enhanced: file size larger than the file")
            << Patched(emf, 48, static_cast<std::uint32_t>(emf.size() + 100)) << "cut short";
        QTest::newRow("enhanced: file size smaller than the header")
            << Patched(emf, 48, 50) << "smaller than the header";
        // 60 bytes still include the signature at byte 40, so the file is recognised as enhanced
        // and fails on its length.
        QTest::newRow("enhanced: cut short") << emf.left(60) << "fewer bytes than an enhanced";
        // Enhanced record sizes count bytes and include the type and the size itself, so nothing
        // below 8 is possible.
        QTest::newRow("enhanced: record size below its header")
            << EmfWriter().Raw(ByteSink().U32(43).U32(4)).Bytes() << "smaller than its own";
        QTest::newRow("enhanced: record size past the end")
            << EmfWriter().Raw(ByteSink().U32(43).U32(1000).Longs({0, 0, 1, 1})).Bytes()
            << "runs past the end of the file";
        // A rectangle needs four 32-bit values and gets two.
        QTest::newRow("enhanced: record too short for its fields")
            << EmfWriter().Record(43, ByteSink().Longs({1, 2})).Bytes()
            << "runs past the end of the record";
        QTest::newRow("enhanced: polygon with more points than its record")
            << EmfWriter().Record(86, ByteSink().Bytes(EmfBounds()).U32(1000).Words({1, 2})).Bytes()
            << "runs past the end of the record";
        // The largest count a field can hold: at 8 bytes a point the length no longer fits in 32
        // bits, and a wrapped product must not pass for a short one.
        QTest::newRow("enhanced: point count that overflows")
            << EmfWriter().Record(3, ByteSink().Bytes(EmfBounds()).U32(0xFFFFFFFF)).Bytes()
            << "runs past the end of the record";
        // The stated total of 4 agrees with the points present, but the two polygons claim 4 each,
        // 8 together. Checking the total alone would miss this.
        QTest::newRow("enhanced: poly-polygon counts beyond its points")
            << EmfWriter()
                   .Record(91, ByteSink()
                                   .Bytes(EmfBounds())
                                   .U32(2)
                                   .U32(4)
                                   .U32(4)
                                   .U32(4)
                                   .Words({0, 0, 1, 0, 1, 1, 0, 1}))
                   .Bytes()
            << "more points than the record holds";
        // Only the text offset is wrong here; the next row keeps the text at 76 and moves the
        // advances instead.
        QTest::newRow("enhanced: text past its record")
            << EmfWriter().Record(84, EmfText(2, 1000, 80)).Bytes()
            << "runs past the end of the record";
        QTest::newRow("enhanced: text advances past its record")
            << EmfWriter().Record(84, EmfText(2, 76, 1000)).Bytes()
            << "runs past the end of the record";
        // The bitmap header fits and its bits do not; the next row turns this round.
        QTest::newRow("enhanced: bitmap bits past its record")
            << EmfWriter().Record(81, EmfStretchDiBits(40, 1000)).Bytes()
            << "runs past the end of the record";
        QTest::newRow("enhanced: bitmap header past its record")
            << EmfWriter().Record(81, EmfStretchDiBits(1000, 16)).Bytes()
            << "runs past the end of the record";
        // The 48 bytes of region data hold a 32-byte header and one rectangle of 16 bytes, while
        // the header announces 10 rectangles in 160 bytes.
        QTest::newRow("enhanced: region rectangles past its record")
            << EmfWriter()
                   .Record(75, ByteSink().U32(48).U32(5).U32(32).U32(1).U32(10).U32(160).Longs(
                                   {0, 0, 1, 1, 0, 0, 1, 1}))
                   .Bytes()
            << "runs past the end of the record";
    }

    // Every kind of damage is found while reading, before anything is drawn: reading raises,
    // so no picture exists that could be drawn half.
    void damagedFilesAreErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        try {
            Metafile::FromBytes(file);
            QFAIL("no error raised");
        } catch (const MetafileError &error) {
            const QString message = QString::fromUtf8(error.what());
            // The prefix comes from MetafileError::Damaged, so this rules out the messages for
            // files that cannot be opened or read.
            QVERIFY2(message.startsWith("Metafile is not valid: "), qPrintable(message));
            QVERIFY2(message.contains(problem), qPrintable(message));
        }
        // The one-call function must let the same error through instead of returning an empty
        // image.
        QVERIFY_THROWS_EXCEPTION(MetafileError, RenderMetafile(file, QSize(10, 10)));
    }

    // Endings that depart from a plain closed file and must still load. Each row draws the same
    // square from 20 to 80, so one set of pixel checks serves them all.
    void soundEndingsAreAccepted_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Windows records store their parameters backwards: bottom, right, top, left. The enhanced
        // row below gives left, top, right, bottom for the same square.
        const QByteArray rect = ByteSink().Words({80, 80, 20, 20});
        QTest::newRow("no closing record at the very end")
            << WmfWriter().Record(0x041B, rect).Bytes(WmfWriter::Ending::Open);
        QTest::newRow("bytes after the closing record")
            << WmfWriter().Record(0x041B, rect).Bytes() + QByteArray("\x01\x02\x03", 3);
        QByteArray emf = EmfWriter().Record(43, ByteSink().Longs({20, 20, 80, 80})).Bytes();
        // These 8 bytes would be a record running past the end if they were read, as in the damage
        // rows; the file size in the header has to stop the reader before them.
        emf.append(ByteSink().U32(43).U32(1000)); // past the size the header gives
        QTest::newRow("enhanced: bytes past the header's file size") << emf;
    }

    void soundEndingsAreAccepted()
    {
        QFETCH(QByteArray, file);
        // The image has the picture's own size, so a logical unit is one pixel and the points
        // below can be named directly.
        const QImage image = RenderMetafile(file, QSize(100, 100));
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::white)); // the default brush
        QCOMPARE(image.pixelColor(50, 20).alpha(), 255);       // the default pen
        QCOMPARE(image.pixelColor(5, 5).alpha(), 0);           // nothing drawn there
    }

    // Each row holds a packed bitmap (header, then masks or colour table, then bits), the expected
    // size and some expected pixels. A size of 0 x 0 stands for no image.
    void bitmapKinds_data()
    {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Pixels>("pixels");
        const QColor red(255, 0, 0);
        const QColor blue(0, 0, 255);
        const QColor green(0, 255, 0);
        const QColor black(0, 0, 0);
        const QColor white(255, 255, 255);

        // Two colours, blue-green-red-unused: 0 red, 1 blue. Rows stored bottom first, each
        // padded to 4 bytes.
        const QByteArray twoColours =
            ByteSink().U8(0).U8(0).U8(0xFF).U8(0).U8(0xFF).U8(0).U8(0).U8(0);
        // The highest bit is the leftmost pixel: 0xA0 starts with 1 0 1. The sink writes that byte
        // first, and the three zero bytes after it pad the row.
        QTest::newRow("1 bit")
            << QByteArray(ByteSink()
                              .Bytes(InfoHeader(3, 2, 1))
                              .Bytes(twoColours)
                              .U32(0x000000A0)  // bottom: 1 0 1
                              .U32(0x00000040)) // top: 0 1 0
            << QSize(3, 2) << Pixels{{{0, 1}, blue}, {{1, 1}, red}, {{2, 1}, blue}, {{1, 0}, blue}};
        // The high half of a byte is the left pixel, so 0x10 gives index 1, then 0. A `colorsUsed`
        // of 2 shortens the table from 16 entries to the two supplied.
        QTest::newRow("4 bits")
            << QByteArray(
                   ByteSink().Bytes(InfoHeader(2, 1, 4, 0, 2)).Bytes(twoColours).U32(0x00000010))
            << QSize(2, 1) << Pixels{{{0, 0}, blue}, {{1, 0}, red}};
        // The row is stored as 00 01 07 00: indices 0, 1 and 7, then one byte of padding. Index 7
        // lies beyond the two entries and must not read the bits behind the table as a colour.
        QTest::newRow("8 bits, an index past the table is black")
            << QByteArray(
                   ByteSink().Bytes(InfoHeader(3, 1, 8, 0, 2)).Bytes(twoColours).U32(0x00070100))
            << QSize(3, 1) << Pixels{{{0, 0}, red}, {{1, 0}, blue}, {{2, 0}, black}};
        // 0x7C00 has all five red bits set and 0x03E0 all five green ones; 31 must widen to a full
        // 255.
        QTest::newRow("16 bits, 5-5-5")
            << QByteArray(ByteSink().Bytes(InfoHeader(2, 1, 16)).U16(0x7C00).U16(0x03E0))
            << QSize(2, 1) << Pixels{{{0, 0}, red}, {{1, 0}, green}};
        // Compression 3 puts three colour masks between header and bits. Green is the telling
        // pixel: read as 5-5-5, 0x07E0 would also carry a red bit.
        QTest::newRow("16 bits, bit fields 5-6-5")
            << QByteArray(ByteSink()
                              .Bytes(InfoHeader(2, 1, 16, 3))
                              .U32(0xF800)
                              .U32(0x07E0)
                              .U32(0x001F)
                              .U16(0x001F)
                              .U16(0x07E0))
            << QSize(2, 1) << Pixels{{{0, 0}, blue}, {{1, 0}, green}};
        // Pixels are stored blue, green, red, unused, which as a little-endian number puts red at
        // 0x00FF0000.
        QTest::newRow("32 bits")
            << QByteArray(ByteSink().Bytes(InfoHeader(2, 1, 32)).U32(0x00FF0000).U32(0x000000FF))
            << QSize(2, 1) << Pixels{{{0, 0}, red}, {{1, 0}, blue}};
        // The height of -2 makes the first stored row the top one: red above blue. Each row is 3
        // bytes and one of padding.
        QTest::newRow("24 bits, top row first")
            << QByteArray(ByteSink()
                              .Bytes(InfoHeader(1, -2, 24))
                              .U8(0)
                              .U8(0)
                              .U8(0xFF)
                              .U8(0)
                              .U8(0xFF)
                              .U8(0)
                              .U8(0)
                              .U8(0))
            << QSize(1, 2) << Pixels{{{0, 0}, red}, {{0, 1}, blue}};
        // The older 12-byte header has 16-bit sides and table entries of three bytes, without the
        // unused fourth. Reading four bytes per entry would shift both the second colour and the
        // bits. 0x80 selects entry 1.
        QTest::newRow("core header") << QByteArray(ByteSink()
                                                       .U32(12)
                                                       .U16(1)
                                                       .U16(1)
                                                       .U16(1)
                                                       .U16(1)
                                                       .U8(0)
                                                       .U8(0)
                                                       .U8(0xFF) // entry 0: red, three bytes
                                                       .U8(0xFF)
                                                       .U8(0xFF)
                                                       .U8(0xFF) // entry 1: white
                                                       .U32(0x00000080))
                                     << QSize(1, 1) << Pixels{{{0, 0}, white}};
        // Compression 1 stores pairs of count and index. A count of 0 is an escape: 0 ends the
        // line, 1 ends the bitmap, and 3 or more copies that many indices as they stand, padded to
        // an even number of bytes.
        QTest::newRow("run-length, 8 bits")
            << QByteArray(ByteSink()
                              .Bytes(InfoHeader(3, 2, 8, 1, 2))
                              .Bytes(twoColours)
                              .U8(3)
                              .U8(1) // bottom: three of 1
                              .U8(0)
                              .U8(0) // end of line
                              .U8(0)
                              .U8(3) // absolute: 0 1 0
                              .U8(0)
                              .U8(1)
                              .U8(0)
                              .U8(0) // padding to a word
                              .U8(0)
                              .U8(1)) // end of bitmap
            << QSize(3, 2) << Pixels{{{0, 1}, blue}, {{2, 1}, blue}, {{0, 0}, red}, {{1, 0}, blue}};
        // Compression 2 alternates the two halves of the byte over the run: four pixels of 0x10
        // are 1 0 1 0.
        QTest::newRow("run-length, 4 bits")
            << QByteArray(ByteSink()
                              .Bytes(InfoHeader(4, 1, 4, 2, 2))
                              .Bytes(twoColours)
                              .U8(4)
                              .U8(0x10) // 1 0 1 0
                              .U8(0)
                              .U8(1))
            << QSize(4, 1) << Pixels{{{0, 0}, blue}, {{1, 0}, red}, {{2, 0}, blue}, {{3, 0}, red}};
        // The PNG is encoded on the spot; being lossless, it must give back exactly these two
        // colours.
        QImage png(2, 1, QImage::Format_RGB32);
        png.setPixelColor(0, 0, red);
        png.setPixelColor(1, 0, green);
        QByteArray pngBytes;
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        // Compression 5 marks the bits as a whole PNG file, which carries its own depth, so the
        // header's bit count is 0.
        QTest::newRow("embedded PNG")
            << QByteArray(ByteSink().Bytes(InfoHeader(2, 1, 0, 5)).Bytes(pngBytes)) << QSize(2, 1)
            << Pixels{{{0, 0}, red}, {{1, 0}, green}};
        // At 1 bit a pixel this needs 1.25 GB of rows. The 8 zero bytes only fill the colour
        // table, so the size must be refused before the absent bits are noticed and reported as
        // damage.
        QTest::newRow("too large to hold: no image, no error")
            << QByteArray(ByteSink().Bytes(InfoHeader(100000, 100000, 1)).Zeros(8)) << QSize(0, 0)
            << Pixels{};
        // An unsupported kind is not damage: this row and the next expect a null image and no
        // exception.
        QTest::newRow("unknown compression: no image")
            << QByteArray(ByteSink().Bytes(InfoHeader(1, 1, 24, 9)).Zeros(4)) << QSize(0, 0)
            << Pixels{};
        QTest::newRow("unknown bit count: no image")
            << QByteArray(ByteSink().Bytes(InfoHeader(1, 1, 12)).Zeros(4)) << QSize(0, 0)
            << Pixels{};
    }

    void bitmapKinds()
    {
        QFETCH(QByteArray, dib);
        QFETCH(QSize, size);
        QFETCH(Pixels, pixels);
        // The offset and the name appear only in error messages.
        const RecordReader record(dib, 0, "a test bitmap");
        const QImage image = DibDecoder::DecodePacked(record, 0, DibColorUsage::RgbColors).image;
        // A wrong size ends the test here, so the loop does not ask for pixels outside the image.
        QCOMPARE(image.size(), size);
        for (const Pixel &pixel : pixels) {
            QCOMPARE(image.pixelColor(pixel.at), pixel.color);
        }
    }

    // Each row gives the bytes of a text, the character set number of a font and the text they
    // must become. The bytes are chosen so that a neighbouring code page would read them
    // differently, except in the symbol row.
    void textFollowsTheFontsCharacterSet_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charSet");
        QTest::addColumn<QString>("text");
        QTest::newRow("Russian") << QByteArray("\xCF\xF0\xEE\xE1\xE0") << 204
                                 << QStringLiteral("Проба");
        QTest::newRow("default: this system's code page")
            << QByteArray("\xD8\xE8\xF0\xEE\xEA\xE8\xE9") << 1 << QStringLiteral("Широкий");
        // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
        // these two apart.
        QTest::newRow("Western") << QByteArray("\xC0\x80") << 0 << QStringLiteral("À€");
        // 0xA5 would be the yen sign in the Western page.
        QTest::newRow("Eastern European") << QByteArray("\xA5") << 238 << QStringLiteral("Ą");
        QTest::newRow("Greek") << QByteArray("\xC1") << 161 << QStringLiteral("Α");
        // In code page 866 these bytes are Cyrillic letters, while Windows-1251 has a no-break
        // space at 0xA0.
        QTest::newRow("OEM: the DOS Cyrillic page")
            << QByteArray("\x8F\xA0") << 255 << QStringLiteral("Па");
        QTest::newRow("symbol: the bytes as they are")
            << QByteArray("Ab") << 2 << QStringLiteral("Ab");
    }

    void textFollowsTheFontsCharacterSet()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charSet);
        QFETCH(QString, text);
        // The column is a plain int, a type QTest already knows; the values in the rows fit in a
        // byte.
        QCOMPARE(TextFromCharset(bytes, static_cast<std::uint8_t>(charSet)), text);
    }

    void filesAreReadByPath()
    {
        // The directory and its contents are removed when `dir` goes out of scope, also after a
        // failed check.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("picture.wmf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WmfWriter().Bytes());
        // Closing flushes the buffered bytes; before that, reading by path could find the file
        // empty.
        file.close();
        QCOMPARE(Metafile::FromFile(path).size(), QSize(100, 100));

        try {
            // The file is never created, so the error must come from opening it, with a message of
            // its own instead of the one for damaged data.
            Metafile::FromFile(dir.filePath("missing.emf"));
            QFAIL("no error raised");
        } catch (const MetafileError &error) {
            QVERIFY(QString::fromUtf8(error.what()).startsWith("Cannot open the metafile"));
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code is included after
// it, where the class is complete.
QTEST_MAIN(MetafileInputTest)
#include "metafile_input_test.moc"
