/*
 * Turns a device-independent bitmap held in a record into a QImage with its top row first. Both
 * public entry points first have ReadHeader measure the header, masks and colour table, then hand
 * the pixel bytes to DecodeWith, which checks the size and kind and picks the embedded-picture,
 * uncompressed or run-length route. The measured Header is what ties the steps together: the later
 * ones rely on its offsets, masks and positive height and don't look at the raw header again.
 * Damage raises through the RecordReader, while an unsupported or oversized bitmap comes back as a
 * null image.
 */
#include "dibdecoder.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavelin {

namespace {

// The values as they stand in the compression field, at byte 16 of an info header. A core header
// has no such field and keeps BiRgb.
enum Compression : std::uint32_t {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiJpeg = 4,
    BiPng = 5,
    BiAlphaBitfields = 6,
};

// Sizes are held in 64 bits so that products such as width times height can be formed before they
// are checked. Width may still be zero or negative here; DecodeWith turns those away.
struct Header {
    std::size_t headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // positive; see topDown
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BiRgb;
    std::uint32_t imageSize = 0;
    std::size_t colorCount = 0;       // entries in the table
    std::size_t colorEntrySize = 4;   // 3 for core headers, 2 for palette indexes
    std::size_t colorTableOffset = 0; // from the header's start
    std::size_t tableEnd = 0;         // header, masks and colour table, from the header's start
    std::array<std::uint32_t, 3> masks{};
};

// Reads the header and works out where the colour table ends. Raises when they run past the
// record; a header of a size that no bitmap has also counts as damage.
Header ReadHeader(const RecordReader &r, std::size_t at, DibColorUsage usage)
{
    Header h;
    h.headerSize = r.U32(at);
    // A core header stores 16-bit unsigned sizes, so it can't be top-down, and its colour entries
    // are three bytes without padding.
    if (h.headerSize == 12) {
        h.width = r.U16(at + 4);
        h.height = r.U16(at + 6);
        h.bitCount = r.U16(at + 10);
        h.colorEntrySize = 3;
    } else if (h.headerSize >= 40) {
        r.Require(at, h.headerSize, 1);
        h.width = r.I32(at + 4);
        const std::int32_t height = r.I32(at + 8);
        h.topDown = height < 0;
        // Widened before the sign is changed, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        h.height = height < 0 ? -static_cast<qint64>(height) : height;
        h.bitCount = r.U16(at + 14);
        h.compression = r.U32(at + 16);
        h.imageSize = r.U32(at + 20);
        h.colorCount = r.U32(at + 32);
    } else {
        r.Fail("a bitmap header of an unknown size");
    }
    if (usage == DibColorUsage::PaletteIndexes) {
        // Must come after the header branches, since it overrides the entry size for both kinds of
        // header.
        h.colorEntrySize = 2;
    }

    std::size_t tableStart = h.headerSize;
    if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        // With a 40-byte header the masks follow it and push the colour table back by 12 or 16
        // bytes. Longer headers hold the masks inside themselves, at the same byte 40, so the
        // table start stays put. A fourth mask, for alpha, is stepped over but not used.
        if (h.headerSize == 40) {
            const std::size_t maskCount = h.compression == BiBitfields ? 3 : 4;
            r.Require(at + 40, maskCount, 4);
            tableStart += maskCount * 4;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            h.masks[i] = r.U32(at + 40 + i * 4);
        }
    } else if (h.bitCount == 16) {
        // Sixteen bits without masks means five bits a channel, with the top bit unused.
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    if (h.bitCount >= 1 && h.bitCount <= 8) {
        const std::size_t full = std::size_t{1} << h.bitCount;
        // A count of zero stands for a full table: 8 bits give 256 entries, so with a 40-byte
        // header and 4-byte entries the table ends at byte 1064. A core header has no count field
        // and so takes the full table too.
        if (h.colorCount == 0 || h.headerSize == 12) {
            h.colorCount = full;
        }
    } else if (h.headerSize == 12) {
        h.colorCount = 0;
    }
    h.colorTableOffset = tableStart;
    // Bitmaps of more than 8 bits may carry a table as well. It is measured although their pixels
    // don't use it, because in a packed bitmap the pixel bytes start where it ends.
    r.Require(at + tableStart, h.colorCount, h.colorEntrySize);
    h.tableEnd = tableStart + h.colorCount * h.colorEntrySize;
    return h;
}

std::vector<QRgb> ReadColors(const RecordReader &r, std::size_t at, const Header &h)
{
    std::vector<QRgb> colors;
    // An index has at most 8 bits, so entries after the 256th can't be reached, however many the
    // header declares.
    const std::size_t used = std::min<std::size_t>(h.colorCount, 256);
    colors.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        const std::size_t entry = at + h.colorTableOffset + i * h.colorEntrySize;
        if (h.colorEntrySize == 2) {
            // There is no palette to look the index up in, so its low byte serves as the grey
            // level.
            const int level = r.U16(entry) & 0xFF;
            colors.push_back(qRgb(level, level, level));
            continue;
        }
        // Entries are stored blue, green, red.
        colors.push_back(qRgb(r.U8(entry + 2), r.U8(entry + 1), r.U8(entry)));
    }
    // A bitmap whose pixels point past its table shows those pixels black, as the system does.
    colors.resize(std::size_t{1} << std::min(h.bitCount, 8), qRgb(0, 0, 0));
    return colors;
}

// Takes one colour channel out of a 16 or 32-bit pixel and scales it to 0 to 255. The mask 0x7C00,
// for example, gives a shift of 10 and 5 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit MaskChannel(std::uint32_t m) : mask(m)
    {
        // An empty mask has no lowest set bit: the count of trailing zeros would be 32, and
        // shifting a 32-bit value that far is undefined. The channel then reads as 0.
        if (m == 0) {
            return;
        }
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }

    int Value(std::uint32_t pixel) const
    {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits, so 1023 of a 10-bit channel becomes 255.
        if (bits >= 8) {
            return static_cast<int>(v >> (bits - 8));
        }
        const std::uint32_t max = (std::uint32_t{1} << bits) - 1;
        // Scales with rounding so that the largest value reaches full brightness: with 5 bits, 31
        // gives 255 and 16 gives (4080 + 15) / 31 = 132. A plain shift to the left would stop at
        // 248.
        return static_cast<int>((v * 255 + max / 2) / max);
    }
};

QImage DecodeUncompressed(const Header &h, QByteArrayView bits, const std::vector<QRgb> &colors,
                          const RecordReader &r)
{
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const qint64 stride = ((h.width * h.bitCount + 31) / 32) * 4;
    // Checked once for the whole bitmap, so the loops below can read rows without a test for each
    // pixel. DecodeWith has already limited width times height.
    if (stride * h.height > bits.size()) {
        r.Fail("bitmap bits shorter than the bitmap");
    }
    QImage image(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const MaskChannel red(h.masks[0]);
    const MaskChannel green(h.masks[1]);
    const MaskChannel blue(h.masks[2]);
    const auto *data = reinterpret_cast<const unsigned char *>(bits.data());
    for (qint64 row = 0; row < h.height; ++row) {
        const unsigned char *line = data + row * stride;
        // The image's top row is the last stored one unless the bitmap is top-down: with 3 rows,
        // stored row 0 goes to row 2.
        const int y = static_cast<int>(h.topDown ? row : h.height - 1 - row);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (qint64 x = 0; x < h.width; ++x) {
            switch (h.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit, so pixel 10 is bit 5 of byte 1.
                // ReadColors has sized the table to the bit count, so the index is within it.
                out[x] = colors[(line[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                out[x] = colors[(line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                out[x] = colors[line[x]];
                break;
            case 16: {
                const std::uint32_t v = line[x * 2] | (line[x * 2 + 1] << 8);
                out[x] = qRgb(red.Value(v), green.Value(v), blue.Value(v));
                break;
            }
            case 24:
                out[x] = qRgb(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]);
                break;
            case 32: {
                const std::uint32_t v = line[x * 4] | (line[x * 4 + 1] << 8) |
                                        (line[x * 4 + 2] << 16) |
                                        (static_cast<std::uint32_t>(line[x * 4 + 3]) << 24);
                out[x] = qRgb(red.Value(v), green.Value(v), blue.Value(v));
                break;
            }
            default:
                break;
            }
        }
    }
    return image;
}

// Run-length bitmaps: runs of one index, absolute runs, line ends, deltas and the bitmap's end,
// into an 8-bit image of colour indexes. Data that stops early leaves the rest of the bitmap in
// colour 0. The data is walked to its end-of-bitmap mark, also past the bitmap's last row (a
// reader of bitmap files takes data without the mark as ended early); `ended` tells whether the
// mark came.
QImage DecodeRunLength(const Header &h, QByteArrayView bits, const std::vector<QRgb> &colors,
                       bool &ended)
{
    ended = false;
    QImage image(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_Indexed8);
    if (image.isNull()) {
        return {};
    }
    image.setColorTable(QList<QRgb>(colors.begin(), colors.end()));
    image.fill(0);
    uchar *const rows = image.bits();
    // Lines of the image may be padded, so rows are stepped by this and not by the width.
    const qint64 stride = image.bytesPerLine();
    const bool four = h.compression == BiRle4;
    const auto *data = reinterpret_cast<const unsigned char *>(bits.data());
    const qint64 size = bits.size();
    qint64 pos = 0;
    qint64 x = 0;
    qint64 y = 0; // in the data's order: from the bottom unless the bitmap is top-down
    // Pixels outside the bitmap are dropped but still move the position, so bad runs and deltas
    // can't write outside the image.
    auto put = [&](std::uint8_t index) {
        if (x < h.width && y < h.height) {
            rows[(h.topDown ? y : h.height - 1 - y) * stride + x] = index;
        }
        ++x;
    };
    while (pos + 1 < size) {
        const int count = data[pos];
        const int value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run stops at the row's end and doesn't wrap into the next row. In 4-bit data the
            // two halves of the value alternate, high half first: 5 pixels of 0x12 are 1, 2, 1, 2,
            // 1.
            for (int i = 0; i < count && x < h.width; ++i) {
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0xF)
                         : static_cast<std::uint8_t>(value));
            }
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            ended = true;
            break;
        } else if (value == 2) {
            if (pos + 1 >= size) {
                break;
            }
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            // An absolute run is padded to an even number of bytes: 5 pixels of 4 bits fill 3
            // bytes and move on by 4. The position moves on by the full length even when the run
            // was cut short, which then ends the loop.
            const qint64 bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < value && pos + (four ? i / 2 : i) < size; ++i) {
                const int byte = data[pos + (four ? i / 2 : i)];
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0xF)
                         : static_cast<std::uint8_t>(byte));
            }
            pos += bytes + (bytes % 2);
        }
    }
    return image;
}

QImage DecodeWith(const RecordReader &r, std::size_t infoOffset, const Header &h,
                  QByteArrayView bits, const DibOptions &options, bool &runLengthEnded)
{
    // Comes before the size test because the embedded picture's own size counts here, not the one
    // in the header.
    if (h.compression == BiJpeg || h.compression == BiPng) {
        QImage image = QImage::fromData(bits, h.compression == BiJpeg ? "JPG" : "PNG");
        if (image.isNull() || qint64(image.width()) * image.height() > options.maxPixels) {
            return {};
        }
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // Both factors fit in 32 bits, so the 64-bit product can't overflow. The image sizes and row
    // lengths worked out later rely on this test.
    if (h.width <= 0 || h.height <= 0 || h.width * h.height > options.maxPixels) {
        return {};
    }
    const std::vector<QRgb> colors = ReadColors(r, infoOffset, h);
    switch (h.compression) {
    case BiRgb:
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 &&
            h.bitCount != 24 && h.bitCount != 32) {
            return {};
        }
        return DecodeUncompressed(h, bits, colors, r);
    case BiBitfields:
    case BiAlphaBitfields:
        if (h.bitCount != 16 && h.bitCount != 32) {
            return {};
        }
        return DecodeUncompressed(h, bits, colors, r);
    case BiRle8:
    case BiRle4: {
        if (h.bitCount != (h.compression == BiRle8 ? 8 : 4)) {
            return {};
        }
        // The only route that can set the end mark flag; for other kinds it stays false.
        QImage image = DecodeRunLength(h, bits, colors, runLengthEnded);
        if (options.indexedRunLength || image.isNull()) {
            return image;
        }
        return image.convertToFormat(QImage::Format_RGB32);
    }
    default:
        return {};
    }
}

} // namespace

DibDecoder::Result DibDecoder::DecodePacked(const RecordReader &record, std::size_t offset,
                                            DibColorUsage usage)
{
    const Header h = ReadHeader(record, offset, usage);
    const std::size_t bitsAt = offset + h.tableEnd;
    if (bitsAt > record.size()) {
        record.Fail("a bitmap whose colour table runs past the end of the record");
    }
    Result result;
    // The offset goes along with the header because the colour table's place is counted from the
    // header's start. The default options apply here.
    result.image = DecodeWith(record, offset, h, record.Bytes(bitsAt, record.size() - bitsAt), {},
                              result.runLengthEnded);
    result.bottomUp = !h.topDown;
    return result;
}

DibDecoder::Result DibDecoder::Decode(const RecordReader &record, std::size_t infoOffset,
                                      std::size_t infoSize, std::size_t bitsOffset,
                                      std::size_t bitsSize, DibColorUsage usage,
                                      const DibOptions &options)
{
    // The header is read through a reader of its own, so a colour table larger than the declared
    // info size raises even if the record itself goes on.
    const RecordReader info = record.Sub(infoOffset, infoSize);
    const Header h = ReadHeader(info, 0, usage);
    Result result;
    result.image =
        DecodeWith(info, 0, h, record.Bytes(bitsOffset, bitsSize), options, result.runLengthEnded);
    result.bottomUp = !h.topDown;
    return result;
}

} // namespace tavelin
