/*
 * Builds small GIF files in memory and checks two layers with them: ParseGifStructure, which gets
 * the screen, the delays and the coded pixel count from the bytes, and TGifImage, which loads a
 * file and steps through its frames. A method ending in _data fills a table, and the method of the
 * same name runs once for each of its rows. Frames are told apart by colour, so the index a view
 * reports can be checked against the picture it shows. Stepping is done by hand with Tick(), and
 * the timer is left to the one test that waits for the animation to run.
 */
#include "gifbuilder.h"
#include "gifstructure.h"
#include "pictureerror.h"
#include "tempdir.h"
#include "tgifimage.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <sys/stat.h>

using namespace tavelin;
using tavelin::testsupport::GifBuilder;
using tavelin::testsupport::TempDir;

namespace {

// One image for each entry of `delays`, in hundredths of a second as GIF stores them. The images
// cover the whole screen, which the pixel counts further down rely on: three images on 5 x 3 code
// 45 pixels.
QByteArray Gif(const std::vector<int> &delays, QSize screen = {4, 4})
{
    return GifBuilder::Animation(screen, delays);
}

// The colour of the frame on show, read at its top-left pixel.
QColor Shown(const TGifImage &view)
{
    return view.currentFrame().pixelColor(0, 0);
}

// In the order of the colour indices in the built files: frame i of an animation is filled with
// colour i, so index 2 in a frame's data shows as red. The order must stay in step with the colour
// table GifBuilder writes.
const QList<QColor> kColours{Qt::black, Qt::white, Qt::red, Qt::blue};

// A GIF of `images` images of `size` whose LZW data codes ever longer runs of colour 0:
// `rounds` times the whole code table, about 8.4 million pixels a round in some 6 KB.
QByteArray LzwRuns(QSize size, int rounds, int images = 1)
{
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    int width = 3;
    // GIF packs codes from the lowest bit up, so a new code goes above the `count` bits still
    // waiting and whole bytes leave from the bottom. Fewer than 8 bits stay behind after a call,
    // so with codes of at most 12 bits the 32-bit buffer cannot overflow.
    const auto put = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            data.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int round = 0; round < rounds; ++round) {
        // The clear code goes out at the width in force before it, 12 bits from the second round
        // on, because the decoder narrows to 3 bits only once it has read it. Setting the width
        // first would shift every later code.
        put(4); // clear
        width = 3;
        put(0);
        // Codes 0 to 3 are colours, 4 is clear and 5 is end, so 6 is the first free one. Code 0
        // gives 1 pixel, code 6 gives 2, and so on to code 4093 with 4089, which makes 4089 * 4090
        // / 2 = 8362005 pixels a round.
        for (int next = 6; next < 4094;) {
            put(next); // each code the string just added: one pixel longer than the last
            ++next;
            // The width grows as soon as the next code no longer fits: after code 7 has gone out
            // in 3 bits, next is 8 and codes take 4 bits. It stops at 12, the widest code GIF
            // allows.
            if (next == (1 << width) && width < 12) {
                ++width;
            }
        }
    }
    put(5); // end
    // The last code seldom ends on a byte boundary; its remaining bits go out in a byte padded
    // with zeros at the top.
    if (count > 0) {
        data.append(static_cast<char>(bits & 0xFF));
    }
    GifBuilder header;
    // Built without frames, the file is only header, screen descriptor, colour table and trailer.
    // The images are added by hand after the trailer is taken off, and a new trailer closes the
    // file.
    header.screen = size;
    QByteArray gif = header.Build();
    gif.chop(1); // the trailer
    for (int image = 0; image < images; ++image) {
        gif.append('\x2C');
        // Left, top, width and height of the image, 16 bits each with the low byte first. Each
        // image fills the whole screen.
        for (const int value : {0, 0, size.width(), size.height()}) {
            gif.append(static_cast<char>(value & 0xFF));
            gif.append(static_cast<char>(value >> 8));
        }
        gif.append('\0');   // no local colour table, not interlaced
        gif.append('\x02'); // minimum code size
        // Image data is cut into blocks of at most 255 bytes, since the length in front of each is
        // one byte. A length of 0 ends the list, which is why the zero byte follows the loop.
        for (qsizetype pos = 0; pos < data.size(); pos += 255) {
            const QByteArray block = data.mid(pos, 255);
            gif.append(static_cast<char>(block.size()));
            gif.append(block);
        }
        gif.append('\0');
    }
    gif.append('\x3B');
    return gif;
}

} // namespace

class GifImageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row, when the locals are gone: a top-level widget still
    // alive then was leaked.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void structure_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("one frame") << Gif({7}) << QSize(4, 4) << QList<int>{7};
        QTest::newRow("three frames")
            << Gif({0, 25, 0}, {5, 3}) << QSize(5, 3) << QList<int>{0, 25, 0};
        // A delay is stored in the control block in front of an image, so an image without one
        // counts as delay 0 and still gets its entry in the list.
        GifBuilder old;
        old.version = "87a";
        old.Solid(1, 0).frames.back().control = false;
        QTest::newRow("87a without control blocks") << old.Build() << QSize(4, 4) << QList<int>{0};
        // A missing trailer is accepted when the last image is complete, while a cut inside image
        // data is refused in unreadable().
        GifBuilder noTrailer;
        noTrailer.trailer = false;
        noTrailer.Solid(1, 3);
        QTest::newRow("no trailer") << noTrailer.Build() << QSize(4, 4) << QList<int>{3};
    }
    void structure()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, screen);
        QFETCH(QList<int>, delays);
        const GifStructure gif = ParseGifStructure(bytes);
        QCOMPARE(gif.screen, screen);
        QCOMPARE(QList<int>(gif.delays.begin(), gif.delays.end()), delays);
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Gif({5, 5});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a GIF") << QByteArray("BM\0\0\0\0", 6);
        QByteArray v88 = good;
        v88.replace(0, 6, "GIF88a");
        QTest::newRow("version 88a") << v88;
        // The cuts follow the layout: 6 bytes of signature, 7 of screen descriptor up to byte 13,
        // then 4 colours of 3 bytes up to byte 25. So 10 falls in the descriptor and 20 in the
        // colour table.
        QTest::newRow("header only") << good.left(6);
        QTest::newRow("cut in the screen descriptor") << good.left(10);
        QTest::newRow("cut in the colour table") << good.left(20);
        QTest::newRow("cut in the image data") << good.left(good.size() - 8);
        QByteArray strangeBlock = good;
        // Offset 25 is the first byte after the colour table, where the kind of the next block is
        // read.
        strangeBlock.insert(13 + 12, '\x55');
        QTest::newRow("unknown block") << strangeBlock;
        GifBuilder none;
        QTest::newRow("no image") << none.Build();
    }
    void unreadable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(PictureError, ParseGifStructure(bytes));
        // The view must refuse what the parser refuses, and a view that never held a picture stays
        // empty: index -1 and a null frame.
        TGifImage view;
        QVERIFY_THROWS_EXCEPTION(PictureError, view.LoadFromBytes(bytes));
        QCOMPARE(view.frameIndex(), -1);
        QVERIFY(view.currentFrame().isNull());
    }

    void stateAfterCreation()
    {
        QWidget owner;
        // Owned by its parent, which deletes it at the end of the test.
        auto *view = new TGifImage(&owner);
        QCOMPARE(view->geometry(), QRect(0, 0, 0, 0));
        QVERIFY(view->currentFrame().isNull());
        QVERIFY(!view->animating());
        QCOMPARE(view->interval(), 1000);
        QCOMPARE(view->parentWidget(), &owner);
    }

    // The interval after loading: a one-frame file leaves it as it was.
    void intervalAfterLoading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("interval");
        // With two or more frames the interval is ten times the first delay, so 12 gives 120, and
        // a first delay of 0 gives 10. With a single frame the 1000 of a new view stays, even
        // where the file has a delay.
        QTest::newRow("one frame, delay 7") << Gif({7}) << 1000;
        QTest::newRow("one frame, delay 0") << Gif({0}) << 1000;
        QTest::newRow("two frames, delay 0 first") << Gif({0, 50}) << 10;
        QTest::newRow("two frames, delay 12 first") << Gif({12, 0}) << 120;
        QTest::newRow("four frames, delay 1 first") << Gif({1, 2, 3, 4}) << 10;
    }
    void intervalAfterLoading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, interval);
        TGifImage view;
        view.LoadFromBytes(bytes);
        QCOMPARE(view.interval(), interval);
        QCOMPARE(view.frameIndex(), 0);
        QCOMPARE(Shown(view), kColours[0]);
        QVERIFY(!view.animating());
    }

    void oneFrameFileKeepsTheIntervalOfTheFileBefore()
    {
        TGifImage view;
        // The interval belongs to the view and outlives the picture: the second file's delay of 8
        // would give 80, but loading a single frame does not touch the 300 left by the first.
        view.LoadFromBytes(Gif({30, 5}));
        QCOMPARE(view.interval(), 300);
        view.LoadFromBytes(Gif({8}));
        QCOMPARE(view.interval(), 300);
    }

    // Each tick shows the next frame; a frame with a delay sets the interval before it shows.
    void ticks()
    {
        TGifImage view;
        view.LoadFromBytes(Gif({0, 25, 0, 4}));
        QCOMPARE(view.interval(), 10);
        // The pairs are frame index and interval after each tick. The 10 that loading set for a
        // first delay of 0 does not come back at the wrap: frame 1 then keeps the 40 of frame 4.
        const QList<std::pair<int, int>> expected{
            {1, 250}, // frame 2, delay 25
            {2, 250}, // frame 3, delay 0 keeps the interval
            {3, 40},  // frame 4, delay 4
            {0, 40},  // back to frame 1, delay 0 keeps it
            {1, 250},
        };
        for (const auto &[frame, interval] : expected) {
            view.Tick();
            QCOMPARE(view.frameIndex(), frame);
            QCOMPARE(view.interval(), interval);
            QCOMPARE(Shown(view), kColours[frame % 4]);
        }
    }

    void oneFrameFileShowsTheSameFrameAtEveryTick()
    {
        TGifImage view;
        view.LoadFromBytes(Gif({9}));
        for (int tick = 0; tick < 3; ++tick) {
            view.Tick();
            QCOMPARE(view.frameIndex(), 0);
            // Loading left the interval at 1000; the first tick shows the only frame again and
            // applies its delay, 9 * 10 = 90.
            QCOMPARE(view.interval(), 90);
            QCOMPARE(Shown(view), kColours[0]);
        }
    }

    void animatingRunsOnItsTimerAndStops()
    {
        TGifImage view;
        view.LoadFromBytes(Gif({1, 1, 1}));
        view.SetAnimating(Animation::On);
        QVERIFY(view.animating());
        // QTRY_COMPARE keeps the event loop running until the value matches or its time is up, so
        // the timer can fire without a fixed wait here.
        QTRY_COMPARE(view.frameIndex(), 1);
        QTRY_COMPARE(view.frameIndex(), 0); // wrapped round
        view.SetAnimating(Animation::Off);
        const int stopped = view.frameIndex();
        // Waits with the event loop running, so that a timer still active would get the chance to
        // move the frame.
        QTest::qWait(60);
        QCOMPARE(view.frameIndex(), stopped);
    }

    void loadingSwitchesTheAnimationOffAndGoesToFrameOne()
    {
        TGifImage view;
        view.LoadFromBytes(Gif({2, 2, 2}));
        // Puts the view on frame 2 with its animation running, so both the index and the switch
        // have something to reset.
        view.Tick();
        view.SetAnimating(Animation::On);
        view.LoadFromBytes(Gif({0, 3}));
        QVERIFY(!view.animating());
        QCOMPARE(view.frameIndex(), 0);
        QCOMPARE(view.frameCount(), 2);
    }

    void failedLoadKeepsThePictureWithTheAnimationOff()
    {
        QWidget owner;
        auto *view = new TGifImage(&owner);
        view->SetAutoSize(AutoSize::On);
        view->LoadFromBytes(Gif({3, 3}, {6, 5}));
        view->Tick();
        view->SetAnimating(Animation::On);
        // The damaged file has a screen of 9 x 9, so a load that took over the new size before it
        // failed would show in the view's size. The animation is the one thing a failed load does
        // change.
        QByteArray damaged = Gif({3, 3}, {9, 9});
        damaged.chop(10);
        QVERIFY_THROWS_EXCEPTION(PictureError, view->LoadFromBytes(damaged));
        QVERIFY(!view->animating());
        QCOMPARE(view->frameIndex(), 1);
        QCOMPARE(view->size(), QSize(6, 5));
        QCOMPARE(view->interval(), 30);
    }

    void autoSizeTakesTheLogicalScreenKeepingTheCorner()
    {
        QWidget owner;
        auto *view = new TGifImage(&owner);
        view->move(10, 10);
        view->SetAutoSize(AutoSize::On);
        // The frame covers only part of the screen; the canvas is the whole screen.
        GifBuilder gif;
        gif.screen = {70, 40};
        tavelin::testsupport::GifFrame part;
        part.place = QRect(2, 3, 4, 2);
        // One index for each pixel of the 4 x 2 part, all red. The part spans x 2 to 5 and y 3 to
        // 4 on the canvas, so the pixel read at (3, 4) lies inside it.
        part.indices.assign(8, 2);
        gif.frames.push_back(part);
        view->LoadFromBytes(gif.Build());
        QCOMPARE(view->geometry(), QRect(10, 10, 70, 40));
        QCOMPARE(view->currentFrame().size(), QSize(70, 40));
        QCOMPARE(view->currentFrame().pixelColor(3, 4), QColor(Qt::red));
    }

    void withoutAutoSizeTheViewKeepsItsSize()
    {
        QWidget owner;
        auto *view = new TGifImage(&owner);
        view->LoadFromBytes(Gif({0}, {8, 8}));
        QCOMPARE(view->size(), QSize(0, 0));
        // Switching it on resizes the view at once to the picture already loaded; no second load
        // is needed.
        view->SetAutoSize(AutoSize::On);
        QCOMPARE(view->size(), QSize(8, 8));
    }

    void loadingByFileName()
    {
        TempDir dir;
        TGifImage view;
        view.LoadFromFile(QString::fromStdString(dir.Write("anim.gif", Gif({4, 6}).toStdString())));
        QCOMPARE(view.frameCount(), 2);
        QCOMPARE(view.interval(), 40);
        QVERIFY_THROWS_EXCEPTION(PictureError,
                                 view.LoadFromFile(QString::fromStdString(dir.File("none.gif"))));
        QCOMPARE(view.frameCount(), 2);
    }

    // What the images' LZW data codes, counted without decoding: the reader's work.
    void codedPixelsAreThoseOfTheImages()
    {
        // 4 x 4 pixels make 16, and three images of 5 x 3 make 45. The count is a sum over the
        // images, not the size of the canvas.
        QCOMPARE(ParseGifStructure(Gif({7})).codedPixels, 16);
        QCOMPARE(ParseGifStructure(Gif({0, 25, 0}, {5, 3})).codedPixels, 45);
        QFile other(QFINDTESTDATA("testdata/magick.gif")); // real LZW: 24 x 16, 15 x 12, 14 x 12
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(ParseGifStructure(other.readAll()).codedPixels, 732);
        QCOMPARE(ParseGifStructure(LzwRuns({4096, 4096}, 1)).codedPixels, 4089 * 4090 / 2);
    }

    // A few kilobytes can code billions of pixels, and the reader expands them all, also past
    // the end of the image: the file is refused before the reader sees it.
    void dataCodingFarMorePixelsThanItsImageIsRefused()
    {
        const auto start = std::chrono::steady_clock::now();
        // The first row codes 8362005 pixels for an image of 256. In the second, each image codes
        // 41810025 and the two together 83620050, so it is the total over all images that passes
        // 67108864.
        struct {
            QByteArray bytes;
            const char *message;
        } const rows[] = {
            {LzwRuns({16, 16}, 1),
             "GIF image is damaged: its data codes more pixels than the image holds"},
            {LzwRuns({5000, 5000}, 5, 2),
             "GIF image is too large: its images code more than 67108864 pixels"},
        };
        for (const auto &row : rows) {
            TGifImage view;
            QString error;
            try {
                view.LoadFromBytes(row.bytes);
            } catch (const PictureError &e) {
                error = QString::fromUtf8(e.what());
            }
            QCOMPARE(error, QString::fromUtf8(row.message));
        }
        // The time limit shows that the refusal comes from counting codes and not from expanding
        // them.
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
        // Within both bounds, the image loads.
        TGifImage view;
        // 4096 x 2048 is 8388608 pixels, just above the 8362005 coded, so the data stays within
        // its image; the 26603 pixels it leaves uncoded are no reason to refuse the file.
        view.LoadFromBytes(LzwRuns({4096, 2048}, 1));
        QCOMPARE(view.currentFrame().size(), QSize(4096, 2048));
    }

    // Qt's reader refuses a canvas beyond its allocation limit: the file is whole, only too large.
    void aGifTooLargeForTheReaderSaysSo()
    {
        const int limit = QImageReader::allocationLimit();
        // The limit holds for the whole process. The guard puts it back even when a failed check
        // returns early, so later tests keep the usual limit.
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        QImageReader::setAllocationLimit(1); // 1 MB: 512 x 512 pixels of 4 bytes
        const auto onePixelOn = [](QSize screen) {
            GifBuilder gif;
            gif.screen = screen;
            // A single pixel on the large screen keeps the file tiny, so the size of the canvas
            // alone decides.
            gif.frames.push_back({QRect(0, 0, 1, 1), {1}});
            return gif.Build();
        };
        TGifImage view;
        view.LoadFromBytes(onePixelOn({512, 512}));
        QCOMPARE(view.currentFrame().size(), QSize(512, 512));
        struct {
            QSize screen;
            const char *message;
        } const rows[] = {
            {{513, 512}, "GIF image is too large: 513 x 512 pixels"},
            {{512, 513}, "GIF image is too large: 512 x 513 pixels"},
            {{65535, 65535}, "GIF image is too large: 65535 x 65535 pixels"},
        };
        for (const auto &row : rows) {
            QString error;
            try {
                view.LoadFromBytes(onePixelOn(row.screen));
            } catch (const PictureError &e) {
                error = QString::fromUtf8(e.what());
            }
            QCOMPARE(error, QString::fromUtf8(row.message));
            QCOMPARE(view.currentFrame().size(), QSize(512, 512));
        }
    }

    void devicesAndFifosAreRefusedAtOnce()
    {
        TempDir dir;
        const std::string fifo = dir.File("pipe.gif");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        TGifImage view;
        const auto start = std::chrono::steady_clock::now();
        // Opening a FIFO for reading normally waits for a writer, and reading /dev/zero never
        // reaches an end, so either could hang the test if it were read like a plain file.
        for (const char *path : {"/dev/zero", fifo.c_str()}) {
            QString error;
            try {
                view.LoadFromFile(QString::fromUtf8(path));
            } catch (const PictureError &e) {
                error = QString::fromUtf8(e.what());
            }
            QVERIFY2(error.endsWith("File access denied"), qPrintable(error));
        }
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(3));
        QCOMPARE(view.frameIndex(), -1);
    }

    // A GIF from another encoder: real LZW data, later frames that cover only what changed.
    void fileFromAnotherEncoder()
    {
        const QString path = QFINDTESTDATA("testdata/magick.gif");
        QVERIFY(!path.isEmpty());
        TGifImage view;
        view.LoadFromFile(path);
        QCOMPARE(view.frameCount(), 3);
        QCOMPARE(view.currentFrame().size(), QSize(24, 16));
        QCOMPARE(view.interval(), 10); // frame 1's delay is 0
        const struct {
            int frame;
            int interval;
            QPoint point;
            QColor colour;
        } steps[] = {
            // ImageMagick's green is the web colour #008000.
            {0, 10, {5, 5}, Qt::red},    {1, 350, {12, 8}, Qt::blue},
            {1, 350, {5, 5}, Qt::white}, {2, 70, {17, 8}, QColor(0, 128, 0)},
            {2, 70, {12, 8}, Qt::white}, {0, 70, {5, 5}, Qt::red},
        };
        for (const auto &step : steps) {
            // Steps for the same frame share one tick, so two points of one picture can be
            // checked. The last step wraps to the first frame and finds red at (5, 5) again, so
            // what later frames drew there is gone.
            if (view.frameIndex() != step.frame) {
                view.Tick();
            }
            QCOMPARE(view.frameIndex(), step.frame);
            QCOMPARE(view.interval(), step.interval);
            // Compares red, green and blue at 8 bits each and leaves alpha out.
            QCOMPARE(view.currentFrame().pixelColor(step.point).rgb(), step.colour.rgb());
        }
    }

    void transparentPixelsLetTheBackgroundThrough()
    {
        GifBuilder gif;
        gif.Solid(2, 0);
        // Colour 2 fills the image and is declared transparent, then the first pixel is given
        // colour 1. That pixel must stay opaque white while its neighbour gets alpha 0.
        gif.frames.back().transparent = 2;
        gif.frames.back().indices[0] = 1;
        TGifImage view;
        view.LoadFromBytes(gif.Build());
        QCOMPARE(view.currentFrame().pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(view.currentFrame().pixelColor(1, 0).alpha(), 0);
    }
};

QTEST_MAIN(GifImageTest)
#include "gifimage_test.moc"
