#include "pictureloader.h"

#include "gifstructure.h"
#include "metafile.h"
#include "metafileerror.h"
#include "pictureerror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace tavelin {

namespace {

std::string Utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Decodes the first image of `bytes` with Qt's reader for `format`.
QImage DecodeFirstImage(const QByteArray &bytes, const char *format, const char *description)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false); // the extension decides, never the content
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw PictureError(std::string(description) +
                           " is not valid: " + Utf8(reader.errorString()));
    }
    return image;
}

} // namespace

QByteArray ReadPictureFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        throw PictureError("Cannot open file \"" + Utf8(path) + "\": it is a folder");
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PictureError("Cannot open file \"" + Utf8(path) + "\": " + Utf8(file.errorString()));
    }
    if (file.size() > kLargestPictureFile) {
        throw PictureError("Picture file \"" + Utf8(path) + "\" is too large");
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw PictureError("Cannot read file \"" + Utf8(path) + "\": " + Utf8(file.errorString()));
    }
    return bytes;
}

Picture LoadMetafilePicture(const QString &path)
{
    // The player reads and checks the whole file here, so a damaged one fails the loading and
    // never a later paint.
    try {
        const Metafile metafile = Metafile::FromBytes(ReadPictureFile(path));
        return Picture(metafile.size(), [metafile](QPainter &painter, const QRectF &target) {
            metafile.Draw(painter, target);
        });
    } catch (const MetafileError &error) {
        throw PictureError(error.what());
    }
}

Picture LoadPicture(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("wmf") || extension == QLatin1String("emf")) {
        return LoadMetafilePicture(path);
    }
    if (extension == QLatin1String("bmp")) {
        return Picture(DecodeFirstImage(ReadPictureFile(path), "bmp", "Bitmap image"));
    }
    if (extension == QLatin1String("ico")) {
        return Picture(DecodeFirstImage(ReadPictureFile(path), "ico", "Icon image"));
    }
    if (extension == QLatin1String("gif")) {
        const QByteArray bytes = ReadPictureFile(path);
        ParseGifStructure(bytes);
        return Picture(DecodeFirstImage(bytes, "gif", "GIF image"));
    }
    throw PictureError("Unknown picture file extension (." + Utf8(QFileInfo(path).suffix()) + ")");
}

} // namespace tavelin
