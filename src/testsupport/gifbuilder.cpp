/*
 * Assembles a GIF in the order the format demands: header, screen size, colour table, then each
 * frame's optional control block, its rectangle and its packed indices, and last the trailer.
 * Build reads the public fields as they stand at the call.
 */
#include "gifbuilder.h"

namespace tavelin::testsupport {

namespace {

void Word(QByteArray &out, int value)
{
    // Low byte first, as GIF stores its numbers: 300 becomes 2C 01.
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// LZW data for 2-bit indices without any compression: a clear code before every second index
// keeps the codes 3 bits wide, which every decoder reads the same way.
QByteArray Lzw(const std::vector<std::uint8_t> &indices)
{
    // Four colours take codes 0 to 3, so clear and end follow as 4 and 5, and 3 bits hold them
    // all.
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    constexpr int kWidth = 3;
    QByteArray packed;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        // Codes fill each byte from its lowest bit: indices 1, 2 give codes 4, 1, 2, 5 and the
        // bytes 8C 0A.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += kWidth;
        while (count >= 8) {
            packed.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) {
            put(kClear);
        }
        put(indices[i] & 3);
    }
    put(kEnd);
    // The last byte is padded with zero bits.
    if (count > 0) {
        packed.append(static_cast<char>(bits & 0xFF));
    }

    QByteArray out;
    out.append(static_cast<char>(2)); // minimum code size
    // A block's length must fit in one byte, so 300 bytes go out as 255 and 45; the zero length
    // after the loop ends the data.
    for (qsizetype pos = 0; pos < packed.size(); pos += 255) {
        const QByteArray block = packed.mid(pos, 255);
        out.append(static_cast<char>(block.size()));
        out.append(block);
    }
    out.append('\0');
    return out;
}

} // namespace

GifBuilder &GifBuilder::Solid(int colourIndex, int delay)
{
    GifFrame frame;
    frame.place = QRect(QPoint(0, 0), screen);
    // The screen size is taken now, so set it before adding frames.
    frame.indices.assign(static_cast<std::size_t>(screen.width() * screen.height()),
                         static_cast<std::uint8_t>(colourIndex));
    frame.delay = delay;
    frames.push_back(frame);
    return *this;
}

QByteArray GifBuilder::Build() const
{
    QByteArray out = "GIF" + version;
    Word(out, screen.width());
    Word(out, screen.height());
    out.append(static_cast<char>(0x80 | 0x01)); // global table of 4 colours, 2 bits each
    out.append('\0');                           // background index
    out.append('\0');                           // aspect ratio
    // The flags promise four colours, so missing ones are filled with black to keep the following
    // blocks in place.
    for (int i = 0; i < 4; ++i) {
        const QColor colour = i < static_cast<int>(colours.size()) ? colours[i] : QColor(Qt::black);
        out.append(static_cast<char>(colour.red()));
        out.append(static_cast<char>(colour.green()));
        out.append(static_cast<char>(colour.blue()));
    }
    for (const GifFrame &frame : frames) {
        if (frame.control) {
            // The 4 is the block's size: flags, two bytes of delay and the transparent index.
            out.append("\x21\xF9\x04", 3);
            out.append(static_cast<char>(frame.transparent >= 0 ? 0x01 : 0x00));
            Word(out, frame.delay);
            out.append(static_cast<char>(frame.transparent >= 0 ? frame.transparent : 0));
            out.append('\0');
        }
        out.append('\x2C');
        Word(out, frame.place.x());
        Word(out, frame.place.y());
        Word(out, frame.place.width());
        Word(out, frame.place.height());
        out.append('\0'); // no local colour table, not interlaced
        out.append(Lzw(frame.indices));
    }
    if (trailer) {
        out.append('\x3B');
    }
    return out;
}

QByteArray GifBuilder::Animation(QSize screen, const std::vector<int> &delays)
{
    GifBuilder gif;
    gif.screen = screen;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        // A fifth frame starts again at colour 0, so neighbouring frames always differ in index.
        gif.Solid(static_cast<int>(i % 4), delays[i]);
    }
    return gif.Build();
}

} // namespace tavelin::testsupport
