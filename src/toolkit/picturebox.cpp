/*
 * Shows one picture stretched over the widget, repainting when it is replaced.
 */
#include "picturebox.h"

#include "pictureloader.h"

#include <QPainter>

namespace tavelin {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::LoadFromFile(const QString &path)
{
    // A throw from LoadPicture comes before SetPicture, so the old picture stays.
    SetPicture(LoadPicture(path));
}

void PictureBox::SetPicture(Picture picture)
{
    m_picture = std::move(picture);
    // Only schedules the repaint.
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_picture.Draw(painter, QRectF(rect()));
}

} // namespace tavelin
