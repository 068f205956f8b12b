// Feeds arbitrary bytes to the GIF layer: the structure check, then the GIF view, which loads
// them and plays every frame once round.
#include "gifstructure.h"
#include "pictureerror.h"
#include "tgifimage.h"

#include <QApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Widgets need a running application; the offscreen platform needs no display.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "gif_fuzz";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication application(argc, argv);
        // A smaller allocation limit keeps every run quick; the size check follows the limit.
        QImageReader::setAllocationLimit(1);
    }
}

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    tavelin::GifStructure gif;
    bool whole = true;
    try {
        gif = tavelin::ParseGifStructure(bytes);
        Require(gif.frameCount() >= 1);
        for (const int delay : gif.delays) {
            Require(delay >= 0 && delay <= 0xFFFF);
        }
        Require(qint64(gif.canvas.width()) * gif.canvas.height() * 4 <=
                qint64(QImageReader::allocationLimit()) * 1024 * 1024);
        Require(gif.codedPixels >= 0 && gif.codedPixels <= tavelin::kMostCodedPixels);
    } catch (const tavelin::PictureError &) {
        whole = false;
    }

    tavelin::TGifImage view;
    view.SetAutoSize(tavelin::AutoSize::On);
    try {
        view.LoadFromBytes(bytes);
    } catch (const tavelin::PictureError &) {
        // A refused file leaves the new view as it was.
        Require(view.frameIndex() == -1 && view.currentFrame().isNull());
        Require(view.interval() == tavelin::TGifImage::kDefaultInterval);
        return 0;
    }
    // The view takes only what the structure check takes, and plays it as the check read it.
    Require(whole);
    Require(view.frameCount() == gif.frameCount());
    Require(view.frameIndex() == 0 && !view.currentFrame().isNull());
    Require(view.interval() >= tavelin::TGifImage::kShortestInterval);
    if (gif.screen.width() > 0 && gif.screen.height() > 0) {
        Require(view.currentFrame().size() == gif.screen);
        Require(view.size() == gif.screen);
    }
    for (int tick = 1; tick <= gif.frameCount(); ++tick) {
        view.Tick();
        Require(view.frameIndex() == tick % gif.frameCount());
        Require(view.interval() >= tavelin::TGifImage::kShortestInterval);
    }
    return 0;
}
