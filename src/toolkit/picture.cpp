/*
 * Paints a picture from its drawing function, else from its bitmap.
 */
#include "picture.h"

#include <QPainter>

namespace tavelin {

void Picture::Draw(QPainter &painter, const QRectF &target) const
{
    if (m_drawing) {
        // Undoes whatever painter state the drawing changes.
        painter.save();
        m_drawing(painter, target);
        painter.restore();
        return;
    }
    if (m_image.isNull()) {
        return;
    }
    painter.drawImage(target, m_image);
}

} // namespace tavelin
