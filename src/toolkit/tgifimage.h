#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace tavelin {

enum class AutoSize { Off, On };
enum class Animation { Off, On };

// A picture box that shows an animated GIF and plays it on its own timer.
//
// A new view lies at 0,0 with a size of 0 x 0, shows nothing, and its animation is off with the
// timer's interval at 1000 ms. Loading a file switches the animation off and shows frame 1 on a
// canvas of the GIF's logical screen; for a file of several frames the interval becomes frame
// 1's delay (10 ms for a delay of 0), a one-frame file leaves it as it was. While animating,
// every tick shows the next frame (after the last, frame 1), and a frame with a delay sets the
// interval before it is shown. Frames are decoded one at a time as they are shown, so a long
// animation costs the memory of one frame.
// Fixed names: the class and its AutoSize and Animating.
class TGifImage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultInterval = 1000;
    static constexpr int kShortestInterval = 10;

    explicit TGifImage(QWidget *owner = nullptr);
    ~TGifImage() override;

    bool autoSize() const { return m_autoSize == AutoSize::On; }
    void SetAutoSize(AutoSize autoSize);

    bool animating() const { return m_timer.isActive(); }
    void SetAnimating(Animation animation);

    // Reads the whole GIF file. Raises PictureError when the file cannot be read or is not a
    // readable GIF of version 87a or 89a; the view then keeps what it showed, animation off.
    void LoadFromFile(const QString &path);
    // The same from bytes in memory.
    void LoadFromBytes(const QByteArray &bytes);

    // The timer's interval in milliseconds.
    int interval() const { return m_timer.interval(); }
    int frameCount() const { return static_cast<int>(m_delays.size()); }
    // 0-based index of the frame on show, -1 when nothing is loaded.
    int frameIndex() const { return m_frameIndex; }
    const QImage &currentFrame() const { return m_frame; }

    // One tick of the timer: the next frame. Public so that tests can step the animation.
    void Tick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Decoding state over the loaded bytes: a reader that hands out the frames in order.
    struct Decoder;

    void ShowFrame(QImage frame);
    static QImage OnCanvas(QImage frame, QSize screen);

    AutoSize m_autoSize = AutoSize::Off;
    QTimer m_timer;
    std::unique_ptr<Decoder> m_decoder;
    std::vector<int> m_delays;
    QSize m_screen;
    QImage m_frame;
    int m_frameIndex = -1;
};

} // namespace tavelin
