#include "pictureloader.h"

#include "bytereader.h"
#include "dibdecoder.h"
#include "gifstructure.h"
#include "inputfile.h"
#include "ioerror.h"
#include "metafile.h"
#include "metafileerror.h"
#include "pictureerror.h"
#include "sizelimits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdint>

namespace tavelin {

namespace {

std::string Utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

ByteReader ReaderOf(QByteArrayView bytes)
{
    return ByteReader(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// The bytes of one row of `width` pixels of `bits` each; rows are padded to 4 bytes.
qint64 RowBytes(qint64 width, qint64 bits)
{
    return (width * bits + 31) / 32 * 4;
}

[[noreturn]] void EndsEarly(const char *description)
{
    throw PictureError(std::string(description) + " is not valid: the data ends early");
}

// The fields of a bitmap's info header that judge its length.
struct BitmapHeader {
    std::uint32_t size = 0;
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    std::uint32_t compression = 0;
    qint64 colours = 0; // as the header gives them: 0 for as many as the bits need
    int colourBytes = 4;
};

// Reads the info header at `header`; raises when it runs past `bytes` or has a size no bitmap
// is written with.
BitmapHeader ReadBitmapHeader(QByteArrayView bytes, qint64 header, const char *description)
{
    const ByteReader reader = ReaderOf(bytes);
    ByteReader::Cursor cursor(static_cast<std::size_t>(header));
    BitmapHeader h;
    h.size = reader.U32(cursor);
    if (!cursor || !reader.Has(static_cast<std::size_t>(header), h.size)) {
        EndsEarly(description);
    }
    if (h.size == 12) { // the oldest header: 16-bit sizes, three-byte colours
        h.width = reader.I16(cursor);
        h.height = reader.I16(cursor);
        reader.Skip(cursor, 2); // planes
        h.bits = reader.U16(cursor);
        h.colourBytes = 3;
    } else if (h.size == 40 || h.size == 64 || h.size == 108 || h.size == 124) {
        h.width = reader.I32(cursor);
        h.height = reader.I32(cursor);
        reader.Skip(cursor, 2); // planes
        h.bits = reader.U16(cursor);
        h.compression = reader.U32(cursor);
        reader.Skip(cursor, 12); // image size, resolution
        h.colours = reader.U32(cursor);
    } else {
        // The reader reads any other header as the oldest kind, and its pixels from where that
        // would have ended: no bitmap is written so.
        throw PictureError(std::string(description) + " is not valid: unknown header size");
    }
    if (!cursor) {
        EndsEarly(description);
    }
    return h;
}

// The device-independent bitmap whose info header starts at `header` (in a bitmap file after its
// file header, in an icon at its image's place): the header, the colour table and the pixel
// data, which starts at `pixels` or, when that is not past it, right after the colour table. An
// icon's bitmap is twice its height, the colour image over the transparency mask. Qt's readers
// take a bitmap whose data ends early and show the missing rows black; here that is an error.
// Kinds of bitmap this does not know are left to Qt's reader to judge. Returns where the data
// of a run-length coded bitmap file starts, otherwise -1; whether that data is whole is for its
// decoder to tell.
qint64 CheckBitmapLength(QByteArrayView bytes, qint64 header, qint64 pixels, bool icon,
                         const char *description)
{
    const BitmapHeader h = ReadBitmapHeader(bytes, header, description);
    const qint64 width = h.width < 0 ? -h.width : h.width;
    const qint64 height = h.height < 0 ? -h.height : h.height;
    const qint64 bits = h.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return -1;
    }
    // The reader reads as many colours as the header gives, also more than the bits need.
    const qint64 colours = bits > 8 ? 0 : h.colours == 0 ? (1 << bits) : h.colours;
    // Bit masks stand after a header of 40 bytes: red, green, blue, and alpha for the kinds
    // with alpha (4 for Qt's reader, 6 for others).
    const std::uint32_t compression = h.compression;
    const bool bitFields = compression == 3 || compression == 4 || compression == 6;
    const qint64 masks = h.size == 40 && bitFields ? (compression == 3 ? 12 : 16) : 0;
    const qint64 tableEnd = header + h.size + masks + colours * h.colourBytes;
    if (tableEnd > bytes.size()) {
        EndsEarly(description);
    }
    // The reader goes to the announced place only when it lies past the colour table.
    const qint64 start = std::max(pixels, tableEnd);
    if (start > bytes.size()) {
        EndsEarly(description);
    }
    if (compression == 1 || compression == 2) {
        if (icon || bits != (compression == 1 ? 8 : 4)) {
            return -1;
        }
        return start;
    }
    if (compression != 0 && !bitFields) {
        return -1;
    }
    const qint64 rows = icon ? height / 2 : height;
    qint64 rowBytes = RowBytes(width, bits);
    if (icon) {
        rowBytes += RowBytes(width, 1); // the mask
    }
    if (rows != 0 && rowBytes > (bytes.size() - start) / rows) {
        EndsEarly(description);
    }
    return -1;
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

// The run-length coded bitmap of a bitmap file whose data starts at `start`, decoded by the
// metafile player's bitmap decoder into 8-bit indexed pixels, as Qt's reader gives a plain
// bitmap of 4 or 8 bits. Qt's own run-length decoding leaves the pixels that the data skips (by
// a move, an early end of a line or of the bitmap) as whatever the memory held; here they take
// colour 0. Data that never reaches its end-of-bitmap mark ends early: the reader reads on to
// that mark whatever the bitmap's height, and would take what it finds after the data as more
// of it.
QImage DecodeRunLengthBitmap(const QByteArray &bytes, qint64 start)
{
    constexpr qint64 kInfo = 14; // the info header, after the file header
    const BitmapHeader h = ReadBitmapHeader(bytes, kInfo, "Bitmap image");
    const qint64 height = h.height < 0 ? -h.height : h.height;
    const qint64 rowBytes = RowBytes(h.width, 8);
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Bitmaps Qt's reader refuses are left to it, for its own message: no width or height, more
    // 8-bit pixels than its allocation limit, more colours than 8 bits index.
    if (h.width <= 0 || height == 0 || (limit > 0 && rowBytes > limit / height) ||
        h.colours > 256) {
        return DecodeFirstImage(bytes, "bmp", "Bitmap image");
    }
    DibDecoder::Result bitmap;
    try {
        const RecordReader file(bytes, 0, "Bitmap image");
        bitmap = DibDecoder::Decode(file, kInfo, std::size_t(start - kInfo), std::size_t(start),
                                    std::size_t(bytes.size() - start), DibColorUsage::RgbColors,
                                    {.maxPixels = height * h.width, .indexedRunLength = true});
    } catch (const MetafileError &error) {
        throw PictureError(error.what());
    }
    if (bitmap.image.isNull()) {
        throw PictureError("Bitmap image is not valid: too large to hold");
    }
    if (!bitmap.runLengthEnded) {
        EndsEarly("Bitmap image");
    }
    return bitmap.image;
}

// A bitmap file: checked to hold all its data; run-length data decoded here, anything else by
// Qt's reader.
QImage DecodeBitmapFile(const QByteArray &bytes)
{
    if (bytes.size() < 14 || !bytes.startsWith("BM")) {
        // not a bitmap file at all: the reader says so
        return DecodeFirstImage(bytes, "bmp", "Bitmap image");
    }
    const ByteReader reader = ReaderOf(bytes);
    ByteReader::Cursor pixelsAt(10);
    const qint64 pixels = reader.U32(pixelsAt);
    const qint64 runLengthData = CheckBitmapLength(bytes, 14, pixels, false, "Bitmap image");
    if (runLengthData >= 0) {
        return DecodeRunLengthBitmap(bytes, runLengthData);
    }
    return DecodeFirstImage(bytes, "bmp", "Bitmap image");
}

// An icon file: a directory of images, each a bitmap without file header or a PNG image. The
// reader shows the first.
void CheckIconFileLength(QByteArrayView bytes)
{
    const ByteReader reader = ReaderOf(bytes);
    ByteReader::Cursor cursor;
    const std::uint16_t reserved = reader.U16(cursor);
    reader.Skip(cursor, 2); // the type
    const std::uint16_t count = reader.U16(cursor);
    if (!cursor || reserved != 0 || count == 0) {
        return; // no icon directory: the reader says so
    }
    reader.Skip(cursor, 8); // the first entry's size, colours and planes
    const qint64 size = reader.U32(cursor);
    const qint64 offset = reader.U32(cursor);
    if (!cursor) {
        EndsEarly("Icon image");
    }
    if (offset + size > bytes.size()) {
        EndsEarly("Icon image");
    }
    if (bytes.sliced(offset).startsWith("\x89PNG")) {
        return;
    }
    CheckBitmapLength(bytes.first(offset + size), offset, -1, true, "Icon image");
}

} // namespace

QByteArray ReadPictureFile(const QString &path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    std::string bytes;
    bool more = false;
    try {
        InputFile file(name);
        if (file.reportedSize() > std::int64_t(limits::kPictureFileBytes)) {
            throw PictureError("Picture file \"" + Utf8(path) + "\" is too large");
        }
        try {
            bytes = file.Read(limits::kPictureFileBytes, &more);
        } catch (const InOutError &error) {
            throw PictureError("Cannot read file \"" + Utf8(path) + "\": " + error.message());
        }
    } catch (const InOutError &error) {
        throw PictureError("Cannot open file \"" + Utf8(path) + "\": " + error.message());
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
        return Picture(DecodeBitmapFile(bytes));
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
