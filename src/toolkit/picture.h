#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>

class QPainter;

namespace tavelin {

// A loaded picture: a bitmap, or a drawing that paints itself into any rectangle (a metafile).
// Cheap to copy.
class Picture {
public:
    using Drawing = std::function<void(QPainter &, const QRectF &)>;

    Picture() = default;
    explicit Picture(QImage image) : m_image(std::move(image)), m_size(m_image.size()) {}
    Picture(QSize naturalSize, Drawing drawing) : m_size(naturalSize), m_drawing(std::move(drawing))
    {}

    bool isNull() const { return !m_drawing && m_image.isNull(); }
    // The picture's own size in pixels.
    QSize size() const { return m_size; }
    // The bitmap, when the picture is one.
    const QImage &image() const { return m_image; }

    // Draws the picture stretched over `target`, aspect ratio not kept.
    void Draw(QPainter &painter, const QRectF &target) const;

private:
    QImage m_image;
    QSize m_size;
    Drawing m_drawing;
};

} // namespace tavelin
