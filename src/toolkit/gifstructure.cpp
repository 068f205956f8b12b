#include "gifstructure.h"

#include "pictureerror.h"

#include <QImageReader>

#include <array>
#include <cstdint>
#include <string>

namespace tavelin {

namespace {

class ByteCursor {
public:
    explicit ByteCursor(QByteArrayView bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    std::uint8_t Byte()
    {
        Need(1);
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }
    int Word()
    {
        const int low = Byte();
        return low | (Byte() << 8);
    }
    void Skip(qsizetype count)
    {
        Need(count);
        m_pos += count;
    }
    // Skips a chain of data sub-blocks up to and including its empty terminator.
    void SkipSubBlocks()
    {
        for (std::uint8_t size = Byte(); size != 0; size = Byte()) {
            Skip(size);
        }
    }
    // The same, handing every data byte to `sink`.
    template<class Sink> void ReadSubBlocks(Sink &sink)
    {
        for (std::uint8_t size = Byte(); size != 0; size = Byte()) {
            Need(size);
            for (int i = 0; i < size; ++i) {
                sink.Feed(static_cast<std::uint8_t>(m_bytes[m_pos++]));
            }
        }
    }

private:
    void Need(qsizetype count) const
    {
        if (m_bytes.size() - m_pos < count) {
            throw PictureError("GIF image is damaged: the data ends inside a block");
        }
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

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

    ByteCursor cursor(bytes);
    cursor.Skip(6);
    GifStructure gif;
    const int width = cursor.Word();
    const int height = cursor.Word();
    gif.screen = QSize(width, height);
    QSize images(0, 0); // what the images' places cover
    const std::uint8_t packed = cursor.Byte();
    cursor.Skip(2); // background colour index, aspect ratio
    cursor.Skip(ColourTableBytes(packed));

    int pendingDelay = 0; // a graphic control extension applies to the next image only
    while (!cursor.AtEnd()) {
        const std::uint8_t block = cursor.Byte();
        if (block == kTrailer) {
            break;
        }
        if (block == kImageDescriptor) {
            const int left = cursor.Word();
            const int top = cursor.Word();
            const int imageWidth = cursor.Word();
            const int imageHeight = cursor.Word();
            images = images.expandedTo(QSize(left + imageWidth, top + imageHeight));
            cursor.Skip(ColourTableBytes(cursor.Byte()));
            const std::uint8_t codeSize = cursor.Byte();
            if (codeSize < 1 || codeSize > 11) {
                throw PictureError("GIF image is damaged: bad code size");
            }
            LzwPixelCounter counter(codeSize);
            cursor.ReadSubBlocks(counter);
            // An encoder codes the image's pixels and ends; data that codes far more is no
            // image, only work for the reader.
            if (counter.pixels() > 2 * std::int64_t(imageWidth) * imageHeight + 4096) {
                throw PictureError("GIF image is damaged: its data codes more pixels than the "
                                   "image holds");
            }
            gif.codedPixels += counter.pixels();
            gif.delays.push_back(pendingDelay);
            pendingDelay = 0;
            continue;
        }
        if (block == kExtension) {
            const std::uint8_t label = cursor.Byte();
            if (label == kGraphicControl) {
                const std::uint8_t size = cursor.Byte();
                if (size < 4) {
                    throw PictureError("GIF image is damaged: short graphic control block");
                }
                cursor.Skip(1); // disposal and flags
                pendingDelay = cursor.Word();
                cursor.Skip(size - 3);
            }
            cursor.SkipSubBlocks();
            continue;
        }
        throw PictureError("GIF image is damaged: unknown block");
    }
    if (gif.delays.empty()) {
        throw PictureError("GIF image holds no picture");
    }
    // The reader decodes every frame onto a canvas of 32-bit pixels, the logical screen (its
    // images clipped to it) or, for a screen without a width or height, what the images cover;
    // it refuses a canvas beyond its allocation limit. Such a file is whole, only too large.
    gif.canvas = QSize(width > 0 ? width : images.width(), height > 0 ? height : images.height());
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
    return gif;
}

} // namespace tavelin
