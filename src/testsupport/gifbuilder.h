#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace tavelin::testsupport {

// One image of a GIF: a rectangle of colour indices (0 to 3) into the global colour table.
struct GifFrame {
    QRect place;                       // where on the logical screen
    std::vector<std::uint8_t> indices; // place.width() * place.height(), row by row
    int delay = 0;                     // hundredths of a second
    int transparent = -1;              // a transparent index, or -1
    bool control = true;               // write a graphic control extension
};

// Writes small GIF files byte by byte, for tests that need exact control over the blocks.
class GifBuilder {
public:
    QByteArray version = "89a";
    QSize screen{4, 4};
    std::vector<QColor> colours{Qt::black, Qt::white, Qt::red, Qt::blue}; // up to 4
    std::vector<GifFrame> frames;
    bool trailer = true;

    // Adds a frame that fills the whole screen with one colour index.
    GifBuilder &Solid(int colourIndex, int delay);
    QByteArray Build() const;

    // A GIF whose frames fill the screen with colour indices 0, 1, 2, ... and the given delays.
    static QByteArray Animation(QSize screen, const std::vector<int> &delays);
};

} // namespace tavelin::testsupport
