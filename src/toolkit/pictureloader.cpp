#include "pictureloader.h"

#include "gifstructure.h"
#include "inputfile.h"
#include "ioerror.h"
#include "metafile.h"
#include "metafileerror.h"
#include "pictureerror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>

namespace tavelin {

namespace {

std::string Utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Little-endian fields; the caller has made sure they lie inside `bytes`.
std::uint32_t U16(QByteArrayView bytes, qint64 at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}
std::uint32_t U32(QByteArrayView bytes, qint64 at)
{
    return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// The bytes of one row of `width` pixels of `bits` each; rows are padded to 4 bytes.
qint64 RowBytes(qint64 width, qint64 bits)
{
    return (width * bits + 31) / 32 * 4;
}

// Whether a run-length coded bitmap starting at `at` ends inside `bytes`: at its end-of-bitmap
// mark, or once it has passed all `height` rows.
bool RunLengthDataComplete(QByteArrayView bytes, qint64 at, qint64 height, bool fourBits)
{
    qint64 row = 0;
    while (at + 1 < bytes.size()) {
        const std::uint8_t count = std::uint8_t(bytes[at]);
        const std::uint8_t code = std::uint8_t(bytes[at + 1]);
        at += 2;
        if (count != 0) {
            continue; // a run of one value
        }
        if (code == 0) {
            ++row; // end of line
        } else if (code == 1) {
            return true; // end of bitmap
        } else if (code == 2) {
            if (at + 2 > bytes.size()) {
                return false;
            }
            row += std::uint8_t(bytes[at + 1]); // a move right and down
            at += 2;
        } else {
            const qint64 dataBytes = fourBits ? (code + 1) / 2 : code; // literal pixels
            at += (dataBytes + 1) / 2 * 2;
        }
    }
    return at <= bytes.size() && row >= height;
}

[[noreturn]] void EndsEarly(const char *description)
{
    throw PictureError(std::string(description) + " is not valid: the data ends early");
}

// The device-independent bitmap whose info header starts at `header` (in a bitmap file after its
// file header, in an icon at its image's place): the header, the colour table and the pixel
// data, which starts at `pixels` or, when that is negative, right after the colour table. An
// icon's bitmap is twice its height, the colour image over the transparency mask. Qt's readers
// take a bitmap whose data ends early and show the missing rows black; here that is an error.
// Kinds of bitmap this does not know are left to Qt's reader to judge.
void CheckBitmapLength(QByteArrayView bytes, qint64 header, qint64 pixels, bool icon,
                       const char *description)
{
    if (header + 4 > bytes.size()) {
        EndsEarly(description);
    }
    const qint64 headerSize = U32(bytes, header);
    if (header + headerSize > bytes.size()) {
        EndsEarly(description);
    }
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    std::uint32_t compression = 0;
    qint64 colours = 0;
    int colourBytes = 4;
    if (headerSize == 12) { // the oldest header: 16-bit sizes, three-byte colours
        width = U16(bytes, header + 4);
        height = U16(bytes, header + 6);
        bits = U16(bytes, header + 10);
        colourBytes = 3;
    } else if (headerSize >= 40) {
        width = std::int32_t(U32(bytes, header + 4));
        height = std::int32_t(U32(bytes, header + 8));
        bits = U16(bytes, header + 14);
        compression = U32(bytes, header + 16);
        colours = U32(bytes, header + 32);
    } else {
        return;
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return;
    }
    if (bits <= 8) {
        colours = colours == 0 || colours > (1 << bits) ? (1 << bits) : colours;
    } else {
        colours = 0;
    }
    // Bit masks stand after a header of 40 bytes.
    const qint64 masks = headerSize == 40 && (compression == 3 || compression == 6)
                             ? (compression == 3 ? 12 : 16)
                             : 0;
    const qint64 tableEnd = header + headerSize + masks + colours * colourBytes;
    if (tableEnd > bytes.size()) {
        EndsEarly(description);
    }
    const qint64 start = pixels >= 0 ? pixels : tableEnd;
    if (start > bytes.size()) {
        EndsEarly(description);
    }
    if (compression == 1 || compression == 2) {
        if (icon || bits != (compression == 1 ? 8 : 4)) {
            return;
        }
        if (!RunLengthDataComplete(bytes, start, height, compression == 2)) {
            EndsEarly(description);
        }
        return;
    }
    if (compression != 0 && compression != 3 && compression != 6) {
        return;
    }
    const qint64 rows = icon ? height / 2 : height;
    qint64 rowBytes = RowBytes(width, bits);
    if (icon) {
        rowBytes += RowBytes(width, 1); // the mask
    }
    if (rows != 0 && rowBytes > (bytes.size() - start) / rows) {
        EndsEarly(description);
    }
}

void CheckBitmapFileLength(QByteArrayView bytes)
{
    if (bytes.size() < 14 || !bytes.startsWith("BM")) {
        return; // not a bitmap file at all: the reader says so
    }
    CheckBitmapLength(bytes, 14, U32(bytes, 10), false, "Bitmap image");
}

// An icon file: a directory of images, each a bitmap without file header or a PNG image. The
// reader shows the first.
void CheckIconFileLength(QByteArrayView bytes)
{
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 4) == 0) {
        return; // no icon directory: the reader says so
    }
    if (bytes.size() < 6 + 16) {
        EndsEarly("Icon image");
    }
    const qint64 size = U32(bytes, 6 + 8);
    const qint64 offset = U32(bytes, 6 + 12);
    if (offset + size > bytes.size()) {
        EndsEarly("Icon image");
    }
    if (bytes.sliced(offset).startsWith("\x89PNG")) {
        return;
    }
    CheckBitmapLength(bytes.first(offset + size), offset, -1, true, "Icon image");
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
    const std::string name = QFile::encodeName(path).toStdString();
    std::string bytes;
    bool more = false;
    try {
        InputFile file(name);
        if (file.reportedSize() > kLargestPictureFile) {
            throw PictureError("Picture file \"" + Utf8(path) + "\" is too large");
        }
        try {
            bytes = file.Read(kLargestPictureFile, &more);
        } catch (const InOutError &error) {
            throw PictureError("Cannot read file \"" + Utf8(path) + "\": " + error.what());
        }
    } catch (const InOutError &error) {
        throw PictureError("Cannot open file \"" + Utf8(path) + "\": " + error.what());
    }
    if (more) { // it grew after it was opened
        throw PictureError("Picture file \"" + Utf8(path) + "\" is too large");
    }
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

Picture LoadMetafilePicture(const QString &path)
{
    return PictureFromBytes(ReadPictureFile(path), QStringLiteral("emf"));
}

Picture PictureFromBytes(const QByteArray &bytes, const QString &extension)
{
    if (extension == QLatin1String("wmf") || extension == QLatin1String("emf")) {
        // The player reads and checks the whole file here, so a damaged one fails the loading
        // and never a later paint.
        try {
            const Metafile metafile = Metafile::FromBytes(bytes);
            return Picture(metafile.size(), [metafile](QPainter &painter, const QRectF &target) {
                metafile.Draw(painter, target);
            });
        } catch (const MetafileError &error) {
            throw PictureError(error.what());
        }
    }
    if (extension == QLatin1String("bmp")) {
        CheckBitmapFileLength(bytes);
        return Picture(DecodeFirstImage(bytes, "bmp", "Bitmap image"));
    }
    if (extension == QLatin1String("ico")) {
        CheckIconFileLength(bytes);
        return Picture(DecodeFirstImage(bytes, "ico", "Icon image"));
    }
    if (extension == QLatin1String("gif")) {
        ParseGifStructure(bytes);
        return Picture(DecodeFirstImage(bytes, "gif", "GIF image"));
    }
    throw PictureError("Unknown picture file extension (." + Utf8(extension) + ")");
}

Picture LoadPicture(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    const QString extension = suffix.toLower();
    if (extension != QLatin1String("wmf") && extension != QLatin1String("emf") &&
        extension != QLatin1String("bmp") && extension != QLatin1String("ico") &&
        extension != QLatin1String("gif")) {
        throw PictureError("Unknown picture file extension (." + Utf8(suffix) + ")");
    }
    return PictureFromBytes(ReadPictureFile(path), extension);
}

} // namespace tavelin
