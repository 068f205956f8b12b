#pragma once

#include <QByteArrayView>
#include <QSize>

#include <vector>

namespace tavelin {

// The block structure of a GIF file, checked from end to end without decoding any pixels:
// what the GIF view needs for its timing, and the proof that the file is whole.
struct GifStructure {
    QSize screen;            // the logical screen
    QSize canvas;            // what the reader decodes onto: the screen, unless it is empty
    std::vector<int> delays; // per image, in hundredths of a second (0 when none is given)
    int frameCount() const { return static_cast<int>(delays.size()); }
};

// Reads the structure of a GIF of version 87a or 89a. Raises PictureError for another version,
// data that ends inside a block or holds an unknown block, a file without any image, and a
// canvas larger than the image reader's allocation limit ("too large", not "damaged").
GifStructure ParseGifStructure(QByteArrayView bytes);

} // namespace tavelin
