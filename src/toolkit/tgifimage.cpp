/*
 * Plays a GIF from a timer. Loading stops the timer, decodes the whole file as a check, and only
 * then swaps in the new decoder, delays and screen size and shows frame 1; starting the animation
 * again is left to the caller. From then on the decoder must stand just past the frame numbered by
 * m_frameIndex, since the reader goes forward only. Loading and ticking both end in ShowFrame,
 * which keeps the image that paintEvent draws.
 */
#include "tgifimage.h"

#include "gifstructure.h"
#include "pictureerror.h"
#include "pictureloader.h"

#include <QPainter>

namespace tavelin {

struct TGifImage::Decoder {
    explicit Decoder(QByteArray bytes) : data(std::move(bytes)) { Rewind(); }

    // Starts again at frame 1.
    void Rewind()
    {
        // The reader holds a pointer to the buffer, so it goes first; the buffer must be closed
        // before setData, which QBuffer refuses while open.
        reader.reset();
        buffer.close();
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader = std::make_unique<QImageReader>(&buffer, "gif");
        reader->setAutoDetectImageFormat(false);
    }

    // The next frame, composed onto the frames before it; a null image on failure.
    QImage Next() { return reader->read(); }

    QByteArray data;
    QBuffer buffer;
    // Declared after the buffer so that it is destroyed before it.
    std::unique_ptr<QImageReader> reader;
};

TGifImage::TGifImage(QWidget *owner) : QWidget(owner)
{
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    m_timer.setInterval(kDefaultInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

TGifImage::~TGifImage() = default;

void TGifImage::SetAutoSize(AutoSize autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize == AutoSize::On && m_frame.width() > 0 && m_frame.height() > 0) {
        resize(m_frame.size());
    }
}

void TGifImage::SetAnimating(Animation animation)
{
    if (animation == Animation::Off) {
        m_timer.stop();
        return;
    }
    // Starting a running timer would begin its interval anew and delay the next frame.
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void TGifImage::LoadFromFile(const QString &path)
{
    // Stopped before the read, so that a file that cannot be read leaves the animation off too.
    SetAnimating(Animation::Off);
    LoadFromBytes(ReadPictureFile(path));
}

void TGifImage::LoadFromBytes(const QByteArray &bytes)
{
    SetAnimating(Animation::Off);
    const GifStructure gif = ParseGifStructure(bytes);

    // Decode every frame once, so that damaged image data is found now and not in the middle
    // of the animation; only one frame is held at a time.
    auto decoder = std::make_unique<Decoder>(bytes);
    for (int frame = 0; frame < gif.frameCount(); ++frame) {
        if (decoder->Next().isNull()) {
            throw PictureError("GIF image is damaged: frame " + std::to_string(frame + 1) +
                               " cannot be decoded (" +
                               decoder->reader->errorString().toStdString() + ")");
        }
    }
    decoder->Rewind();
    QImage first = decoder->Next();
    if (first.isNull()) {
        throw PictureError("GIF image is damaged");
    }

    // A throw above leaves the old decoder, delays and frame in place together.
    m_decoder = std::move(decoder);
    m_delays = gif.delays;
    m_screen = gif.screen;
    if (gif.frameCount() > 1) {
        const int delay = m_delays.front();
        // GIF delays count hundredths of a second: 7 becomes 70 ms.
        m_timer.setInterval(delay == 0 ? kShortestInterval : delay * 10);
    }
    m_frameIndex = 0;
    ShowFrame(OnCanvas(std::move(first), m_screen));
}

void TGifImage::Tick()
{
    if (!m_decoder || m_delays.empty()) {
        return;
    }
    int next = m_frameIndex + 1;
    if (next >= frameCount()) {
        next = 0;
    }
    const int delay = m_delays[static_cast<std::size_t>(next)];
    // A delay of 0 keeps the interval in force: with delays 5, 0, 20 the frames stay 50, 50 and
    // 200 ms.
    if (delay != 0) {
        m_timer.setInterval(delay * 10);
    }
    if (frameCount() == 1) {
        // Frame 1 again: the one on show, without decoding it anew.
        ShowFrame(std::move(m_frame));
        return;
    }
    if (next == 0) {
        m_decoder->Rewind();
    }
    QImage frame = m_decoder->Next();
    if (frame.isNull()) {
        // Every frame was decoded at loading; should the data still fail, keep the frame on show.
        SetAnimating(Animation::Off);
        return;
    }
    m_frameIndex = next;
    ShowFrame(OnCanvas(std::move(frame), m_screen));
}

QImage TGifImage::OnCanvas(QImage frame, QSize screen)
{
    if (screen.width() <= 0 || screen.height() <= 0 || frame.size() == screen) {
        return frame;
    }
    // A 100 x 80 frame on a 120 x 90 screen lies at the top left, with 20 transparent columns to
    // its right and 10 rows below.
    QImage canvas(screen, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, frame);
    return canvas;
}

void TGifImage::ShowFrame(QImage frame)
{
    m_frame = std::move(frame);
    if (m_autoSize == AutoSize::On && m_frame.width() > 0 && m_frame.height() > 0) {
        resize(m_frame.size());
    }
    update();
}

void TGifImage::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_frame);
}

} // namespace tavelin
