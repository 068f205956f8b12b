// Feeds arbitrary bytes to the picture loader as a bitmap (when they start as one) or an icon.
#include "pictureerror.h"
#include "pictureloader.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Qt's image readers need a running application; the offscreen platform needs no display.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "picture_fuzz";
    static char *argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication application(argc, argv);
        QImageReader::setAllocationLimit(16); // keeps every run quick
    }
}

// Compared pixel by pixel as colours: the reader leaves the colour indices of the pixels a
// run-length coded bitmap skips undefined, and an index past the colour table reads as 0.
bool SameColours(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString extension =
        bytes.startsWith("BM") ? QStringLiteral("bmp") : QStringLiteral("ico");
    tavelin::Picture picture;
    try {
        picture = tavelin::PictureFromBytes(bytes, extension);
    } catch (const tavelin::PictureError &) {
        // A damaged file refused is a fine outcome; a crash, a hang or a silent half is not.
        return 0;
    }
    if (picture.isNull() || picture.size().isEmpty() || picture.image().isNull()) {
        std::abort(); // a loaded bitmap has pixels
    }
    // A file the loader takes holds all its pixels: bytes after its end change nothing, where
    // data that ended early would take its missing pixels from them.
    tavelin::Picture padded;
    try {
        padded = tavelin::PictureFromBytes(bytes + QByteArray(64, '\xFF'), extension);
    } catch (const tavelin::PictureError &) {
        std::abort();
    }
    if (!SameColours(padded.image(), picture.image())) {
        std::abort();
    }
    return 0;
}
