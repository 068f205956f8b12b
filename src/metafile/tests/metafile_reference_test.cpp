// Metafiles that nobody here wrote: fixtures/drawing.svg turned into a WMF and an EMF by
// LibreOffice (fixtures/make-fixtures.sh), drawn by the player and compared with LibreOffice's own
// PNG of the same drawing.
#include "metafile.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace tavelin;

namespace {

// The drawing's page in drawing.svg, in pixels at 96 per inch; LibreOffice's PNG shows it whole.
constexpr double kPageWidth = 400;
constexpr double kPageHeight = 300;

// How far the two renderings may differ: the mean difference per channel (0 to 255) and the
// share of pixels that differ by more than a quarter of the scale in some channel. What remains
// is antialiasing, glyph hinting and the smoothing LibreOffice gives a stretched bitmap, which
// the metafile's own stretch mode leaves sharp.
constexpr double kMeanThreshold = 8.0;
constexpr double kFarThreshold = 0.05;
constexpr int kFarDifference = 64;
// No part of the picture may stray far: the mean difference of every 40 x 40 tile.
constexpr double kTileThreshold = 45.0;
// Renderers differ in where a coordinate falls within its pixel; the comparison takes the best
// whole-pixel alignment within this distance.
constexpr int kSlack = 2;

QString Fixture(const QString &name)
{
    return qEnvironmentVariable("TAVELIN_METAFILE_FIXTURES") + QLatin1Char('/') + name;
}

QByteArray ReadFixture(const QString &name)
{
    QFile file(Fixture(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// The picture's frame in pixels at 96 per inch, unrounded, from the file's header.
QSizeF FrameSize(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint32>(data) == 0x9AC6CDD7) {
        const double inch = qFromLittleEndian<quint16>(data + 14);
        const double width =
            qFromLittleEndian<qint16>(data + 10) - qFromLittleEndian<qint16>(data + 6);
        const double height =
            qFromLittleEndian<qint16>(data + 12) - qFromLittleEndian<qint16>(data + 8);
        return QSizeF(width * 96 / inch, height * 96 / inch);
    }
    // Enhanced: the frame in hundredths of a millimetre, both corners inside.
    const double width =
        qFromLittleEndian<qint32>(data + 32) - qFromLittleEndian<qint32>(data + 24) + 1;
    const double height =
        qFromLittleEndian<qint32>(data + 36) - qFromLittleEndian<qint32>(data + 28) + 1;
    return QSizeF(width * 96 / 2540, height * 96 / 2540);
}

struct Difference {
    double mean = 0;
    double far = 0;       // share of pixels
    double worstTile = 0; // the largest mean of any tile
};

constexpr int kTile = 40;

// Compares `ours` with `reference` moved by `shift`, over `area` of ours.
Difference Compare(const QImage &ours, const QImage &reference, QRect area, QPoint shift)
{
    Difference d;
    long count = 0;
    long far = 0;
    double sum = 0;
    const int columns = area.width() / kTile + 1;
    std::vector<double> tileSums(static_cast<std::size_t>(columns * (area.height() / kTile + 1)));
    std::vector<long> tileCounts(tileSums.size());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint other(x + shift.x(), y + shift.y());
            if (!reference.rect().contains(other)) {
                continue;
            }
            const QRgb a = ours.pixel(x, y);
            const QRgb b = reference.pixel(other);
            const int dr = std::abs(qRed(a) - qRed(b));
            const int dg = std::abs(qGreen(a) - qGreen(b));
            const int db = std::abs(qBlue(a) - qBlue(b));
            const double mean = (dr + dg + db) / 3.0;
            sum += mean;
            far += std::max({dr, dg, db}) > kFarDifference ? 1 : 0;
            ++count;
            const auto tile = static_cast<std::size_t>((y - area.top()) / kTile * columns +
                                                       (x - area.left()) / kTile);
            tileSums[tile] += mean;
            ++tileCounts[tile];
        }
    }
    if (count > 0) {
        d.mean = sum / count;
        d.far = double(far) / count;
    }
    for (std::size_t i = 0; i < tileSums.size(); ++i) {
        if (tileCounts[i] > kTile * kTile / 4) {
            d.worstTile = std::max(d.worstTile, tileSums[i] / tileCounts[i]);
        }
    }
    return d;
}

Difference BestAlignment(const QImage &ours, const QImage &reference, QRect area)
{
    Difference best{1e9, 1};
    for (int dy = -kSlack; dy <= kSlack; ++dy) {
        for (int dx = -kSlack; dx <= kSlack; ++dx) {
            const Difference d = Compare(ours, reference, area, QPoint(dx, dy));
            if (d.mean < best.mean) {
                best = d;
            }
        }
    }
    return best;
}

} // namespace

class MetafileReferenceTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QGuiApplication::topLevelWindows().isEmpty()); }

    void matchesLibreOfficesRendering_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Windows metafile") << QStringLiteral("drawing.wmf");
        QTest::newRow("enhanced metafile") << QStringLiteral("drawing.emf");
    }

    void matchesLibreOfficesRendering()
    {
        QFETCH(QString, name);
        const QByteArray bytes = ReadFixture(name);
        QVERIFY2(!bytes.isEmpty(), qPrintable(Fixture(name)));
        const QImage reference =
            QImage(Fixture("drawing.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!reference.isNull());

        // LibreOffice's metafiles leave off the same margin on every side of the page: the
        // frame lies centred on it.
        const QSizeF frame = FrameSize(bytes);
        QVERIFY(frame.width() > kPageWidth * 0.8 && frame.width() <= kPageWidth);
        const QRectF target(
            QPointF((kPageWidth - frame.width()) / 2, (kPageHeight - frame.height()) / 2), frame);
        const Metafile metafile = Metafile::FromBytes(bytes);
        QCOMPARE(metafile.size(), frame.toSize());

        QImage ours(reference.size(), QImage::Format_ARGB32);
        ours.fill(Qt::white);
        QPainter painter(&ours);
        metafile.Draw(painter, target);
        painter.end();

        const QRect area = target.toAlignedRect().adjusted(kSlack, kSlack, -kSlack, -kSlack);
        const Difference d = BestAlignment(ours, reference, area);
        qInfo("%s: mean difference %.2f, %.2f%% of pixels far off, worst tile %.2f",
              qPrintable(name), d.mean, d.far * 100, d.worstTile);
        QVERIFY2(d.mean < kMeanThreshold, qPrintable(QString::number(d.mean)));
        QVERIFY2(d.far < kFarThreshold, qPrintable(QString::number(d.far)));
        QVERIFY2(d.worstTile < kTileThreshold, qPrintable(QString::number(d.worstTile)));

        // The measure tells a wrong picture: the same drawing turned over fails it.
        const Difference mirrored = BestAlignment(ours.mirrored(true, false), reference, area);
        QVERIFY(mirrored.mean > kMeanThreshold * 2);
        QVERIFY(mirrored.far > kFarThreshold * 2);
        QVERIFY(mirrored.worstTile > kTileThreshold * 2);
    }
};

QTEST_MAIN(MetafileReferenceTest)
#include "metafile_reference_test.moc"
