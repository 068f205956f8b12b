#include "gifstructure.h"

#include "bytereader.h"
#include "pictureerror.h"

#include <QImageReader>

#include <array>
#include <cstdint>
#include <string>

namespace tavelin {

namespace {

// The GIF parts below read a block at a time through one cursor and check it once the block is
// read, before they judge any of its fields: a block that ends early is damage.
void CheckWholeBlock(const ByteReader::Cursor &cursor)
{
    if (!cursor) {
        throw PictureError("GIF image is damaged: the data ends inside a block");
    }
}

// Skips a chain of data sub-blocks up to and including its empty terminator, handing every data
// byte to `sink`. A chain that ends early fails the cursor (a failed read gives size 0, which
// ends the loop).
template<class Sink>
void ReadSubBlocks(const ByteReader &reader, ByteReader::Cursor &cursor, Sink &sink)
{
    for (std::uint8_t size = reader.U8(cursor); size != 0; size = reader.U8(cursor)) {
        for (const std::uint8_t byte : reader.Bytes(cursor, size)) {
            sink.Feed(byte);
        }
    }
}

void SkipSubBlocks(const ByteReader &reader, ByteReader::Cursor &cursor)
{
    for (std::uint8_t size = reader.U8(cursor); size != 0; size = reader.U8(cursor)) {
        reader.Skip(cursor, size);
    }
}

// Counts the pixels that an image's LZW data codes, as a decoder would expand it, without
// expanding it: the length of every string in the code table is known from the one it grew
// from. A small file can code billions of pixels, and the reader expands every code even past
// the end of its image.
class LzwPixelCounter {
public:
    explicit LzwPixelCounter(int codeSize) : m_codeSize(codeSize), m_clear(1 << codeSize)
    {
        Restart();
    }

    void Feed(std::uint8_t byte)
    {
        // After the end code nothing more is expanded, and the bits would pile up past the
        // width of the bit buffer.
        if (m_ended)
            return;
        m_bits |= std::uint32_t(byte) << m_bitCount;
        m_bitCount += 8;
        while (!m_ended && m_bitCount >= m_width) {
            const int code = static_cast<int>(m_bits & ((1u << m_width) - 1));
            m_bits >>= m_width;
            m_bitCount -= m_width;
            Code(code);
        }
    }

    std::int64_t pixels() const { return m_pixels; }

private:
    static constexpr int kLargestTable = 4096;

    void Restart()
    {
        m_width = m_codeSize + 1;
        m_next = m_clear + 2;
        m_previous = 0;
    }

    void Code(int code)
    {
        if (code == m_clear) {
            Restart();
            return;
        }
        if (code == m_clear + 1) {
            m_ended = true; // the end code: what follows is not expanded
            return;
        }
        int length = 0;
        if (code < m_clear) {
            length = 1;
        } else if (code < m_next) {
            length = m_lengths[static_cast<std::size_t>(code)];
        } else if (code == m_next && m_previous > 0) {
            length = m_previous + 1; // the string being added
        } else {
            m_ended = true; // a code the table does not hold: the reader fails here
            return;
        }
        m_pixels += length;
        if (m_previous > 0 && m_next < kLargestTable) {
            m_lengths[static_cast<std::size_t>(m_next)] = m_previous + 1;
            ++m_next;
            if (m_next == (1 << m_width) && m_width < 12) {
                ++m_width;
            }
        }
        m_previous = length;
    }

    const int m_codeSize;
    const int m_clear;
    int m_width = 0;
    int m_next = 0;
    int m_previous = 0; // the length of the previous code's string; 0 after a clear code
    bool m_ended = false;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    std::int64_t m_pixels = 0;
    std::array<int, kLargestTable> m_lengths{};
};

constexpr std::uint8_t kImageDescriptor = 0x2C;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;

int ColourTableBytes(std::uint8_t packed)
{
    if ((packed & 0x80) == 0) {
        return 0;
    }
    return 3 * (1 << ((packed & 0x07) + 1));
}

// Reads an image: its descriptor, colour table and LZW data, which it counts the pixels of.
// Widens `images` to the image's place and returns the pixels its data codes.
std::int64_t ReadImage(const ByteReader &reader, ByteReader::Cursor &cursor, QSize &images)
{
    const int left = reader.U16(cursor);
    const int top = reader.U16(cursor);
    const int width = reader.U16(cursor);
    const int height = reader.U16(cursor);
    reader.Skip(cursor, ColourTableBytes(reader.U8(cursor)));
    const std::uint8_t codeSize = reader.U8(cursor);
    CheckWholeBlock(cursor);
    if (codeSize < 1 || codeSize > 11) {
        throw PictureError("GIF image is damaged: bad code size");
    }
    LzwPixelCounter counter(codeSize);
    ReadSubBlocks(reader, cursor, counter);
    CheckWholeBlock(cursor);
    images = images.expandedTo(QSize(left + width, top + height));
    // An encoder codes the image's pixels and ends; data that codes far more is no image, only
    // work for the reader.
    if (counter.pixels() > 2 * std::int64_t(width) * height + 4096) {
        throw PictureError("GIF image is damaged: its data codes more pixels than the image holds");
    }
    return counter.pixels();
}

// Reads an extension block. Returns the delay a graphic control extension gives the next image,
// or `pendingDelay` for any other extension.
int ReadExtension(const ByteReader &reader, ByteReader::Cursor &cursor, int pendingDelay)
{
    const std::uint8_t label = reader.U8(cursor);
    if (label == kGraphicControl) {
        const std::uint8_t size = reader.U8(cursor);
        CheckWholeBlock(cursor);
        if (size < 4) {
            throw PictureError("GIF image is damaged: short graphic control block");
        }
        reader.Skip(cursor, 1); // disposal and flags
        pendingDelay = reader.U16(cursor);
        reader.Skip(cursor, size - 3);
    }
    SkipSubBlocks(reader, cursor);
    CheckWholeBlock(cursor);
    return pendingDelay;
}

// Refuses a GIF that is whole but more than the image reader takes or should work through.
void CheckSize(const GifStructure &gif)
{
    // The reader decodes every frame onto a canvas of 32-bit pixels and refuses a canvas beyond
    // its allocation limit.
    const qint64 canvasBytes = qint64(gif.canvas.width()) * gif.canvas.height() * 4;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && canvasBytes > limit) {
        throw PictureError("GIF image is too large: " + std::to_string(gif.canvas.width()) + " x " +
                           std::to_string(gif.canvas.height()) + " pixels");
    }
    // The reader's time follows the pixels the data codes, also past the end of an image, and
    // loading and every round of the animation expand them all.
    if (gif.codedPixels > kMostCodedPixels) {
        throw PictureError("GIF image is too large: its images code more than " +
                           std::to_string(kMostCodedPixels) + " pixels");
    }
}

} // namespace

GifStructure ParseGifStructure(QByteArrayView bytes)
{
    if (bytes.size() < 6 || !bytes.startsWith(QByteArrayView("GIF"))) {
        throw PictureError("Not a GIF image");
    }
    const QByteArrayView version = bytes.sliced(3, 3);
    if (version != QByteArrayView("87a") && version != QByteArrayView("89a")) {
        throw PictureError("Unsupported GIF version: " + version.toByteArray().toStdString());
    }

    const ByteReader reader(bytes.data(), static_cast<std::size_t>(bytes.size()));
    ByteReader::Cursor cursor(6);
    GifStructure gif;
    const int width = reader.U16(cursor);
    const int height = reader.U16(cursor);
    gif.screen = QSize(width, height);
    const std::uint8_t packed = reader.U8(cursor);
    reader.Skip(cursor, 2); // background colour index, aspect ratio
    reader.Skip(cursor, ColourTableBytes(packed));
    CheckWholeBlock(cursor);

    QSize images(0, 0);   // what the images' places cover
    int pendingDelay = 0; // a graphic control extension applies to the next image only
    while (cursor.offset() < reader.size()) {
        const std::uint8_t block = reader.U8(cursor);
        if (block == kTrailer) {
            break;
        }
        if (block == kImageDescriptor) {
            gif.codedPixels += ReadImage(reader, cursor, images);
            gif.delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else if (block == kExtension) {
            pendingDelay = ReadExtension(reader, cursor, pendingDelay);
        } else {
            throw PictureError("GIF image is damaged: unknown block");
        }
    }
    if (gif.delays.empty()) {
        throw PictureError("GIF image holds no picture");
    }
    // The canvas is the logical screen (its images clipped to it) or, for a screen without a
    // width or height, what the images cover.
    gif.canvas = QSize(width > 0 ? width : images.width(), height > 0 ? height : images.height());
    CheckSize(gif);
    return gif;
}

} // namespace tavelin
