// Feeds arbitrary bytes to the metafile player as a metafile, and draws whatever it accepts into
// a small image, twice: at the picture's own proportions and squeezed.
#include "metafile.h"
#include "metafileerror.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Fonts need a running application; the offscreen platform needs no display.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "metafile_fuzz";
    static char *argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication application(argc, argv);
    }
}

// A warning from Qt while the player draws means it handed Qt a value out of range: a fault.
// One is no such thing: text in a script that the machine's fonts carry no shaping tables for
// (Gujarati, Bengali, ... in a picture's text) is drawn as well as the fonts allow, and Qt says
// so.
void FailOnWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    if (message.trimmed().startsWith(QLatin1String("OpenType support missing for"))) {
        return;
    }
    std::fprintf(stderr, "Qt warned while drawing: %s\n", qPrintable(message));
    std::abort();
}

} // namespace

// Fontconfig keeps the patterns of the fonts it has matched for the life of the process, which
// the leak checker would count against the input that first asked for a font.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const tavelin::Metafile metafile = tavelin::Metafile::FromBytes(bytes);
        const QSize natural = metafile.size();
        if (natural.isEmpty()) {
            std::abort(); // the player promises at least 1 x 1
        }
        QImage image(48, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QtMessageHandler previous = qInstallMessageHandler(FailOnWarnings);
        metafile.Draw(painter, QRectF(0, 0, 48, 32));
        metafile.Draw(painter, QRectF(40, 2, 6, 28));
        qInstallMessageHandler(previous);
    } catch (const tavelin::MetafileError &) {
        // A damaged file refused before drawing is a fine outcome; a crash or a hang is not.
    }
    return 0;
}
