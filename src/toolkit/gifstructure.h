#pragma once

#include <QByteArrayView>
#include <QSize>

#include <cstdint>
#include <vector>

namespace tavelin {

// The block structure of a GIF file, checked from end to end without decoding any pixels:
// what the GIF view needs for its timing, and the proof that the file is whole.
struct GifStructure {
    QSize screen;                 // the logical screen
    QSize canvas;                 // what the reader decodes onto: the screen, unless it is empty
    std::vector<int> delays;      // per image, in hundredths of a second (0 when none is given)
    std::int64_t codedPixels = 0; // what the images' data codes together: the reader's work
    int frameCount() const { return static_cast<int>(delays.size()); }
};

// The most pixels the images of a GIF may code together: one full image of 8192 x 8192 pixels,
// some two seconds of the reader's work.
constexpr std::int64_t kMostCodedPixels = std::int64_t(1) << 26;

// Reads the structure of a GIF of version 87a or 89a. Raises PictureError for another version,
// data that ends inside a block or holds an unknown block, a file without any image, and a
// canvas larger than the image reader's allocation limit or images that code more than
// kMostCodedPixels pixels ("too large", not "damaged").
GifStructure ParseGifStructure(QByteArrayView bytes);

} // namespace tavelin
