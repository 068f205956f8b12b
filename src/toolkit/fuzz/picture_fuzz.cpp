// Feeds arbitrary bytes to the picture loader as a bitmap (when they start as one) or an icon.
#include "pictureerror.h"
#include "pictureloader.h"

#include <QGuiApplication>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString extension =
        bytes.startsWith("BM") ? QStringLiteral("bmp") : QStringLiteral("ico");
    try {
        const tavelin::Picture picture = tavelin::PictureFromBytes(bytes, extension);
        if (picture.isNull() || picture.size().isEmpty() || picture.image().isNull()) {
            std::abort(); // a loaded bitmap has pixels
        }
    } catch (const tavelin::PictureError &) {
        // A damaged file refused is a fine outcome; a crash, a hang or a silent half is not.
    }
    return 0;
}
