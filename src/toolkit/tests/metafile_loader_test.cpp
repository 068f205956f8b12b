// The picture loader hands "wmf" and "emf" files to the metafile player.
#include "bytesink.h"
#include "emfwriter.h"
#include "pictureerror.h"
#include "pictureloader.h"
#include "wmfwriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace tavelin;

namespace {

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

// A red square over the lower right quarter.
QByteArray RedQuarterWmf()
{
    WmfWriter w;
    // Objects are numbered from 0 in the order they are created, so the brush is selected as 0 and
    // the pen, which draws no outline, as 1. The rectangle lists its bottom right corner before
    // its top left one.
    w.Record(0x02FC, ByteSink().U16(0).Color(qRgb(255, 0, 0)).U16(0))
        .Record(0x012D, ByteSink().Words({0}))
        .Record(0x02FA, ByteSink().U16(5).Words({0, 0}).Color(0))
        .Record(0x012D, ByteSink().Words({1}))
        .Record(0x041B, ByteSink().Words({100, 100, 50, 50}));
    return w.Bytes();
}

QByteArray RedQuarterEmf()
{
    EmfWriter w;
    // The brush is given number 1 by its own record, and the pen without outline is a stock
    // object, marked by the high bit. Here the top left corner comes first.
    w.Record(39, ByteSink().U32(1).U32(0).Color(qRgb(255, 0, 0)).U32(0))
        .Record(37, ByteSink().U32(1))
        .Record(37, ByteSink().U32(0x80000008))
        .Record(43, ByteSink().Longs({50, 50, 100, 100}));
    return w.Bytes();
}

} // namespace

class MetafileLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QGuiApplication::topLevelWindows().isEmpty()); }

    void metafilesLoadAsPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("wmf") << "background.wmf" << RedQuarterWmf();
        QTest::newRow("emf, upper-case extension") << "background.EMF" << RedQuarterEmf();
        // Either extension leads to the metafile player, which tells the two kinds apart by the
        // bytes.
        QTest::newRow("the content decides the kind") << "background.wmf" << RedQuarterEmf();
    }

    void metafilesLoadAsPictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const Picture picture = LoadPicture(Write(dir, name, bytes));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(100, 100));

        // Stretched over a box of other proportions.
        QImage shown(200, 60, QImage::Format_ARGB32_Premultiplied);
        // A white ground makes the part the metafile leaves unpainted readable.
        shown.fill(Qt::white);
        QPainter painter(&shown);
        picture.Draw(painter, QRectF(0, 0, 200, 60));
        painter.end();
        // The picture grows by 2 across and shrinks to 0.6 down, so the red quarter starts at
        // (100, 30). Both points lie in the middle of their quarter, away from smoothed edges.
        QCOMPARE(shown.pixelColor(150, 45), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(50, 15), QColor(Qt::white));
    }

    void damagedMetafileIsAPictureError()
    {
        QTemporaryDir dir;
        const QByteArray cut = RedQuarterWmf().chopped(10);
        try {
            LoadPicture(Write(dir, "cut.wmf", cut));
            // Reached only if nothing was thrown; the macro records the failure and returns.
            QFAIL("no error raised");
        } catch (const PictureError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith("Metafile is not valid"),
                     error.what());
        }
    }
};

QTEST_MAIN(MetafileLoaderTest)
#include "metafile_loader_test.moc"
