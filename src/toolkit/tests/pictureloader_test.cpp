/*
 * Checks LoadPicture by writing small files into a temporary folder and loading them by name,
 * since the extension takes part in choosing how a file is read. Bitmaps and icons come from Qt's
 * own writers, GIFs from GifBuilder, and run-length coded bitmaps are put together byte by byte.
 * Good files are judged by size and pixels, bad ones by the text ErrorOf() takes from the
 * PictureError. The last tests cover what is done with a loaded picture: PictureBox stretching and
 * keeping it, and a Picture that paints through a function.
 */
#include "gifbuilder.h"
#include "picturebox.h"
#include "pictureerror.h"
#include "pictureloader.h"
#include "tempdir.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavelin;
using tavelin::testsupport::GifBuilder;
using tavelin::testsupport::TempDir;

namespace {

// The image as a file of `format`, held in memory. A format that cannot be written ends the whole
// program, so a missing image plugin is not mistaken for an error of the loader.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) {
        qFatal("cannot encode %s", format);
    }
    return bytes;
}

QImage Filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString Write(const TempDir &dir, const char *name, const QByteArray &bytes)
{
    return QString::fromStdString(dir.Write(name, bytes.toStdString()));
}

// A bitmap file of 4 x 2 pixels of 8 bits, run-length coded as `data`, with colours 0 green,
// 1 blue and 2 red, and black ones after them up to `colours`.
QByteArray RunLengthBitmap(const QByteArray &data, int colours = 3)
{
    // Needs `colours` to be 3 or more, because the three real entries are written in any case.
    // Numbers go out with the low byte first, as the bitmap format stores them.
    QByteArray file;
    const auto u16 = [&](int value) {
        file.append(static_cast<char>(value & 0xFF));
        file.append(static_cast<char>(value >> 8 & 0xFF));
    };
    const auto u32 = [&](int value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    };
    // Offset of the pixel data: 14 bytes of file header, 40 of information header and 4 for each
    // colour, so 66 with three colours.
    const int pixels = 14 + 40 + colours * 4;
    file.append("BM");
    u32(pixels + static_cast<int>(data.size()));
    u32(0);
    u32(pixels);
    // Header size, width and height. A positive height means that the rows are stored from the
    // bottom up, so the first run in `data` fills the lower row.
    for (const int value : {40, 4, 2}) {
        u32(value);
    }
    u16(1); // planes
    u16(8); // bits per pixel
    for (const int value : {1, static_cast<int>(data.size()), 2835, 2835, colours, 0}) {
        u32(value); // run-length coded, 8 bits; data size; resolution; colours
    }
    // The length is given because the entries contain zero bytes, at which a plain C string would
    // end.
    file.append(QByteArray("\x00\xFF\x00\x00" // blue, green, red, unused
                           "\xFF\x00\x00\x00"
                           "\x00\x00\xFF\x00",
                           12));
    file.append(QByteArray(4 * (colours - 3), '\0'));
    return file + data;
}

// A GIF of one pixel on a logical screen of `screen`.
QByteArray OnePixelOn(QSize screen)
{
    GifBuilder gif;
    gif.screen = screen;
    gif.frames.push_back({QRect(0, 0, 1, 1), {1}});
    return gif.Build();
}

// The most memory the process has held so far, in megabytes.
long PeakMegabytes()
{
    // Linux reports this value in kilobytes. It is a high-water mark that never falls, so a test
    // can only look at how much it rose.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The message of the PictureError that loading raises, or an empty string if the file loads, which
// then fails any check for a message. Other exceptions pass through and fail the test.
QString ErrorOf(const QString &path)
{
    try {
        LoadPicture(path);
    } catch (const PictureError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class PictureLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void loads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("bmp") << "back.bmp" << Encoded(Filled({7, 5}, Qt::green), "BMP")
                             << QSize(7, 5) << QColor(Qt::green);
        // The extension counts in either case, and in a name with several dots only the part after
        // the last one does.
        QTest::newRow("BMP in capitals") << "BACK.BMP" << Encoded(Filled({3, 2}, Qt::blue), "BMP")
                                         << QSize(3, 2) << QColor(Qt::blue);
        QTest::newRow("ico") << "icon.ico" << Encoded(Filled({16, 16}, Qt::red), "ICO")
                             << QSize(16, 16) << QColor(Qt::red);
        // The first image of an animation is filled with colour 0, black, so a later one would
        // show as another colour.
        QTest::newRow("gif gives its first image")
            << "anim.Gif" << GifBuilder::Animation({6, 4}, {5, 5, 5}) << QSize(6, 4)
            << QColor(Qt::black);
        QTest::newRow("several dots") << "a.b.bmp" << Encoded(Filled({2, 2}, Qt::white), "BMP")
                                      << QSize(2, 2) << QColor(Qt::white);
    }
    void loads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        TempDir dir;
        const Picture picture = LoadPicture(Write(dir, name.toUtf8().constData(), bytes));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
        QCOMPARE(picture.image().pixelColor(0, 0), colour);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: no such file
        QTest::addColumn<QString>("message");
        const QByteArray bmp = Encoded(Filled({2, 2}, Qt::white), "BMP");
        // The extension is checked before the file is read: a good bitmap and a missing file
        // with an unknown extension give the same error.
        QTest::newRow("jpg, the file is fine")
            << "back.jpg" << Encoded(Filled({2, 2}, Qt::red), "JPG")
            << "Unknown picture file extension (.jpg)";
        QTest::newRow("png, no such file")
            << "none.png" << QByteArray() << "Unknown picture file extension (.png)";
        QTest::newRow("no extension")
            << "background" << bmp << "Unknown picture file extension (.)";
        QTest::newRow("missing bmp") << "none.bmp" << QByteArray() << "Cannot open file";
        QTest::newRow("empty bmp") << "empty.bmp" << QByteArray("") << "Bitmap image is not valid";
        QTest::newRow("damaged bmp") << "bad.bmp" << bmp.left(20) << "Bitmap image is not valid";
        // Qt's reader takes these and shows the missing rows black.
        const QByteArray big = Encoded(Filled({40, 30}, Qt::red), "BMP");
        // The header is whole and promises 40 x 30 pixels, so only comparing the promised size
        // with the bytes present reveals the cut.
        QTest::newRow("bmp cut to 100 bytes")
            << "cut.bmp" << big.left(100) << "Bitmap image is not valid: the data ends early";
        QTest::newRow("bmp without its last byte")
            << "cut.bmp" << big.chopped(1) << "Bitmap image is not valid: the data ends early";
        // The headers take 54 bytes, so 60 leaves one and a half entries of the colour table.
        QTest::newRow("8-bit bmp cut in its colour table")
            << "cut.bmp"
            << Encoded(Filled({40, 30}, Qt::red).convertToFormat(QImage::Format_Indexed8), "BMP")
                   .left(60)
            << "Bitmap image is not valid: the data ends early";
        QByteArray noHeaderSize = bmp;
        // Bytes 14 to 17, right after the file header, hold the size of the information header.
        noHeaderSize.replace(14, 4, QByteArray(4, '\0'));
        QTest::newRow("bmp with a header size of 0")
            << "zero.bmp" << noHeaderSize << "Bitmap image is not valid: unknown header size";
        const QByteArray ico = Encoded(Filled({16, 16}, Qt::red), "ICO");
        QTest::newRow("ico without its last byte")
            << "cut.ico" << ico.chopped(1) << "Icon image is not valid";
        QTest::newRow("gif too large for the reader")
            << "huge.gif" << OnePixelOn({65535, 65535})
            << "GIF image is too large: 65535 x 65535 pixels";
        // For these formats the extension decides what the content must be: good files under each
        // other's extension are refused.
        QTest::newRow("bitmap named gif") << "bmp.gif" << bmp << "Not a GIF image";
        QTest::newRow("gif named bmp")
            << "gif.bmp" << GifBuilder::Animation({2, 2}, {0}) << "Bitmap image is not valid";
        QByteArray v88 = GifBuilder::Animation({2, 2}, {0});
        v88.replace(0, 6, "GIF88a");
        QTest::newRow("gif version 88a") << "v88.gif" << v88 << "Unsupported GIF version: 88a";
        QTest::newRow("damaged ico")
            << "bad.ico" << QByteArray(6, '\0') << "Icon image is not valid";
    }
    void errors()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TempDir dir;
        // Tests for null and not for empty, since a file of no bytes is a case of its own and has
        // to be written.
        const QString path = bytes.isNull() ? QString::fromStdString(dir.File(name.toStdString()))
                                            : Write(dir, name.toUtf8().constData(), bytes);
        const QString error = ErrorOf(path);
        // Compares only the beginning, as messages such as the one for a missing file may go on
        // with details.
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void aFolderIsNoPicture()
    {
        TempDir dir;
        // The name has a known extension, so the folder passes that check and fails where the file
        // is opened.
        const QString path = QString::fromStdString(dir.File("folder.bmp"));
        QVERIFY(QDir().mkdir(path));
        QVERIFY(ErrorOf(path).startsWith("Cannot open file"));
    }

    // Run-length coded data may skip pixels: a move, a line or the bitmap ended early. Qt's
    // reader leaves them as whatever its memory held; here they are colour 0, every time.
    void runLengthBitmapsSkipToColourZero()
    {
        // The bottom row: 4 x colour 1. The top row: 1 x colour 2, then the line ends.
        const QByteArray data("\x04\x01\x00\x00\x01\x02\x00\x00\x00\x01", 10);
        TempDir dir;
        const QString path = Write(dir, "rle.bmp", RunLengthBitmap(data));
        // Loads the same file several times, because leftover memory could happen to hold the
        // right colour once.
        for (int load = 0; load < 3; ++load) {
            const QImage image = LoadPicture(path).image().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(image.size(), QSize(4, 2));
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
            // The upper row has one coded pixel, so the other three are skipped ones and must be
            // colour 0, green. Black would mean they were merely cleared.
            for (int x = 1; x < 4; ++x) {
                QCOMPARE(image.pixelColor(x, 0), QColor(Qt::green));
            }
            for (int x = 0; x < 4; ++x) {
                QCOMPARE(image.pixelColor(x, 1), QColor(Qt::blue));
            }
        }
        // Without its end mark the data ends early, whatever its rows.
        QCOMPARE(ErrorOf(Write(dir, "cut.bmp", RunLengthBitmap(data.chopped(2)))),
                 QString("Bitmap image is not valid: the data ends early"));
    }

    // Qt's reader refuses a bitmap of 8 bits with a table of more than 256 colours, coded or
    // not; the loader decodes run-length data itself, and refuses it alike.
    void runLengthBitmapsWithMoreColoursThanEightBitsIndexAreRefused()
    {
        // Four pixels of blue for the lower row, the end of the line, four of red for the upper
        // row and the end mark. Nothing is skipped, so the table size is the only difference
        // between the two files.
        const QByteArray data("\x04\x01\x00\x00\x04\x02\x00\x01", 8);
        TempDir dir;
        const QImage most = LoadPicture(Write(dir, "most.bmp", RunLengthBitmap(data, 256)))
                                .image()
                                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(most.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(most.pixelColor(3, 1), QColor(Qt::blue));
        const QString error = ErrorOf(Write(dir, "more.bmp", RunLengthBitmap(data, 257)));
        // Eight bits index colours 0 to 255, so a table of 256 is the largest that loads. The
        // second condition makes sure that 257 is refused for its table and not because the data
        // seemed too short.
        QVERIFY2(error.startsWith("Bitmap image is not valid: ") &&
                     !error.endsWith("the data ends early"),
                 qPrintable(error));
    }

    // A device never ends and a FIFO without a writer never answers: both are refused at once,
    // before a byte is read.
    void devicesAndFifosAreRefusedAtOnce()
    {
        TempDir dir;
        const QString zero = QString::fromStdString(dir.File("zero.bmp"));
        // The links give the device a known extension; without one it would be turned away before
        // any attempt to open it. Bitmap and GIF names are both tried.
        QVERIFY(QFile::link("/dev/zero", zero));
        const QString zeroGif = QString::fromStdString(dir.File("zero.gif"));
        QVERIFY(QFile::link("/dev/zero", zeroGif));
        const std::string fifo = dir.File("pipe.bmp");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // Taken before the loads, so that memory used by earlier tests does not count. Reading
        // from the endless device into memory would show as a rise even if it were given up later.
        const long peakBefore = PeakMegabytes();
        const auto start = std::chrono::steady_clock::now();
        for (const QString &path : {zero, zeroGif, QString::fromStdString(fifo)}) {
            const QString error = ErrorOf(path);
            QVERIFY2(error.startsWith("Cannot open file") && error.endsWith("File access denied"),
                     qPrintable(error));
        }
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(3));
        QVERIFY(PeakMegabytes() - peakBefore < 64);
    }

    void metafilesAreTheirOwnFormat()
    {
        TempDir dir;
        // The files do not exist, so this checks only that a failed load of a metafile, in either
        // case of the extension, is a PictureError too.
        for (const char *name : {"none.wmf", "none.EMF"}) {
            QVERIFY_THROWS_EXCEPTION(PictureError,
                                     LoadPicture(QString::fromStdString(dir.File(name))));
        }
    }

    void pictureBoxStretchesItsPicture()
    {
        QImage left(2, 1, QImage::Format_RGB32);
        left.setPixelColor(0, 0, Qt::red);
        left.setPixelColor(1, 0, Qt::blue);
        PictureBox box;
        box.resize(40, 30);
        box.SetPicture(Picture(left));
        // grab() paints the box into a pixmap without showing it. Each source pixel covers 20 of
        // the 40 columns, and the points near the corners stay clear of the middle, where
        // smoothing could mix the colours.
        const QImage shown = box.grab().toImage();
        QCOMPARE(shown.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(37, 27), QColor(Qt::blue));
    }

    void pictureBoxKeepsItsPictureAfterAnError()
    {
        TempDir dir;
        PictureBox box;
        box.LoadFromFile(Write(dir, "a.bmp", Encoded(Filled({3, 3}, Qt::green), "BMP")));
        // One failure at the extension and one at the content; after both, the box must still hold
        // the first picture with its pixels.
        QVERIFY_THROWS_EXCEPTION(PictureError, box.LoadFromFile(Write(dir, "b.xyz", "x")));
        QVERIFY_THROWS_EXCEPTION(PictureError, box.LoadFromFile(Write(dir, "c.bmp", "x")));
        QCOMPARE(box.picture().size(), QSize(3, 3));
        QCOMPARE(box.picture().image().pixelColor(1, 1), QColor(Qt::green));
    }

    void aDrawingPaintsIntoItsTarget()
    {
        QRectF seen;
        const Picture drawing(QSize(10, 10),
                              [&](QPainter &, const QRectF &target) { seen = target; });
        QVERIFY(!drawing.isNull());
        QImage canvas(50, 50, QImage::Format_RGB32);
        QPainter painter(&canvas);
        // The function must get the target exactly as passed, although its shape differs from the
        // 10 x 10 of the drawing: scaling is left to the function.
        drawing.Draw(painter, QRectF(1, 2, 30, 40));
        QCOMPARE(seen, QRectF(1, 2, 30, 40));
    }
};

QTEST_MAIN(PictureLoaderTest)
#include "pictureloader_test.moc"
