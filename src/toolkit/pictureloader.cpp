#include "pictureloader.h"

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
#include <cstdlib>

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

// Whether a run-length coded bitmap starting at `at` reaches its end-of-bitmap mark inside
// `bytes`. The reader reads on to that mark whatever the bitmap's height, and takes what it
// finds after the data as more of it.
bool RunLengthDataComplete(QByteArrayView bytes, qint64 at, bool fourBits)
{
    while (at + 1 < bytes.size()) {
        const std::uint8_t count = std::uint8_t(bytes[at]);
        const std::uint8_t code = std::uint8_t(bytes[at + 1]);
        at += 2;
        if (count != 0 || code == 0) {
            continue; // a run of one value, or the end of a line
        }
        if (code == 1) {
            return true; // the end of the bitmap
        }
        if (code == 2) {
            at += 2; // a move right and down
        } else {
            const qint64 dataBytes = fourBits ? (code + 1) / 2 : code; // literal pixels
            at += (dataBytes + 1) / 2 * 2;
        }
    }
    return false;
}

[[noreturn]] void EndsEarly(const char *description)
{
    throw PictureError(std::string(description) + " is not valid: the data ends early");
}

// The device-independent bitmap whose info header starts at `header` (in a bitmap file after its
// file header, in an icon at its image's place): the header, the colour table and the pixel
// data, which starts at `pixels` or, when that is not past it, right after the colour table. An
// icon's bitmap is twice its height, the colour image over the transparency mask. Qt's readers
// take a bitmap whose data ends early and show the missing rows black; here that is an error.
// Kinds of bitmap this does not know are left to Qt's reader to judge. Returns where the data
// of a whole run-length coded bitmap file starts, otherwise -1.
qint64 CheckBitmapLength(QByteArrayView bytes, qint64 header, qint64 pixels, bool icon,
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
        width = std::int16_t(U16(bytes, header + 4));
        height = std::int16_t(U16(bytes, header + 6));
        bits = U16(bytes, header + 10);
        colourBytes = 3;
    } else if (headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124) {
        width = std::int32_t(U32(bytes, header + 4));
        height = std::int32_t(U32(bytes, header + 8));
        bits = U16(bytes, header + 14);
        compression = U32(bytes, header + 16);
        colours = U32(bytes, header + 32);
    } else {
        // The reader reads any other header as the oldest kind, and its pixels from where that
        // would have ended: no bitmap is written so.
        throw PictureError(std::string(description) + " is not valid: unknown header size");
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return -1;
    }
    if (bits <= 8) {
        // The reader reads as many colours as the header gives, also more than the bits need.
        colours = colours == 0 ? (1 << bits) : colours;
    } else {
        colours = 0;
    }
    // Bit masks stand after a header of 40 bytes: red, green, blue, and alpha for the kinds
    // with alpha (4 for Qt's reader, 6 for others).
    const bool bitFields = compression == 3 || compression == 4 || compression == 6;
    const qint64 masks = headerSize == 40 && bitFields ? (compression == 3 ? 12 : 16) : 0;
    const qint64 tableEnd = header + headerSize + masks + colours * colourBytes;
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
        if (!RunLengthDataComplete(bytes, start, compression == 2)) {
            EndsEarly(description);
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

// Expands the run-length coded data of a bitmap file that starts at `start` into plain rows of
// 8 bits a pixel, returning the same file uncompressed. Qt's reader leaves the pixels that such
// data skips (by a move, an early end of a line or of the bitmap) as whatever the memory held;
// here they take colour 0. Pixels past a row's end or the last row are dropped.
QByteArray ExpandRunLengthBitmap(const QByteArray &bytes, qint64 start)
{
    constexpr qint64 kInfo = 14; // the info header, after the file header
    const qint64 width = std::int32_t(U32(bytes, kInfo + 4));
    // A negative height: top row first, in the data as in the plain rows.
    const qint64 height = std::abs(qint64(std::int32_t(U32(bytes, kInfo + 8))));
    const bool fourBits = U32(bytes, kInfo + 16) == 2;
    const qint64 rowBytes = RowBytes(width, 8);
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (width <= 0 || height <= 0 || (limit > 0 && rowBytes > limit / height)) {
        return bytes; // for the reader to refuse
    }
    QByteArray out = bytes.first(start);
    out.append(QByteArray(rowBytes * height, '\0'));
    char *rows = out.data() + start;
    qint64 x = 0;
    qint64 y = 0;
    const auto put = [&](std::uint8_t index) {
        if (x < width && y < height) {
            rows[y * rowBytes + x] = static_cast<char>(index);
        }
        ++x;
    };
    const auto u8 = [&](qint64 at) {
        return std::uint8_t(bytes[at]);
    };
    for (qint64 at = start; at + 1 < bytes.size();) {
        const std::uint8_t count = u8(at);
        const std::uint8_t code = u8(at + 1);
        at += 2;
        if (count != 0) { // a run of one value; four-bit data alternates two
            for (int i = 0; i < count; ++i) {
                put(fourBits ? (i % 2 == 0 ? code >> 4 : code & 0x0F) : code);
            }
        } else if (code == 0) { // the end of a line
            x = 0;
            ++y;
        } else if (code == 1) { // the end of the bitmap
            break;
        } else if (code == 2) { // a move right and down
            x += u8(at);
            y += u8(at + 1);
            at += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            for (int i = 0; i < code; ++i) {
                const std::uint8_t byte = u8(at + (fourBits ? i / 2 : i));
                put(fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += ((fourBits ? (code + 1) / 2 : code) + 1) / 2 * 2;
        }
    }
    // Now plain 8-bit rows; four-bit colour tables keep their 16 entries.
    const auto setU16 = [&](qint64 at, std::uint32_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>(value >> 8 & 0xFF);
    };
    const auto setU32 = [&](qint64 at, std::uint32_t value) {
        setU16(at, value & 0xFFFF);
        setU16(at + 2, value >> 16);
    };
    if (fourBits && U32(bytes, kInfo + 32) == 0) {
        setU32(kInfo + 32, 16);
    }
    setU16(kInfo + 14, 8);
    setU32(kInfo + 16, 0);
    setU32(kInfo + 20, std::uint32_t(rowBytes * height));
    setU32(10, std::uint32_t(start));
    setU32(2, std::uint32_t(out.size()));
    return out;
}

// A bitmap file ready for Qt's reader: checked to hold all its data, run-length data expanded.
QByteArray PreparedBitmapFile(const QByteArray &bytes)
{
    if (bytes.size() < 14 || !bytes.startsWith("BM")) {
        return bytes; // not a bitmap file at all: the reader says so
    }
    const qint64 runLengthData =
        CheckBitmapLength(bytes, 14, U32(bytes, 10), false, "Bitmap image");
    return runLengthData < 0 ? bytes : ExpandRunLengthBitmap(bytes, runLengthData);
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
        if (file.reportedSize() > std::int64_t(limits::kPictureFileBytes)) {
            throw PictureError("Picture file \"" + Utf8(path) + "\" is too large");
        }
        try {
            bytes = file.Read(limits::kPictureFileBytes, &more);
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
        return Picture(DecodeFirstImage(PreparedBitmapFile(bytes), "bmp", "Bitmap image"));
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
