/*
 * Paints a caption over the whole widget: a changed text schedules a repaint and is announced to
 * assistive technology, and a left double click comes out as a signal.
 */
#include "textlabel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace tavelin {

TextLabel::TextLabel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TextLabel::setText(const QString &text)
{
    // An equal text ends here, so it causes neither a repaint nor a second announcement.
    if (text == m_text) {
        return;
    }
    m_text = text;
    update();
    // The caption is the label's accessible name: a screen reader hears the new text.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), kTextFlags, m_text);
}

void TextLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit doubleClicked();
}

} // namespace tavelin
