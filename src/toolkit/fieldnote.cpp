#include "fieldnote.h"

#include <algorithm>

namespace tavelin {

FieldNote::FieldNote(QWidget *window) : QLabel(window)
{
    hide();
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(2);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShownMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &FieldNote::Hide);
}

void FieldNote::Show(QWidget *field, const QString &text)
{
    // Hidden first, so that a screen reader hears the note again also when its text repeats.
    hide();
    setText(text);
    QWidget *window = parentWidget();
    const int room = window->width() - 4;
    const QPoint below = field->mapTo(window, QPoint(0, field->height() + 1));
    const int width = std::min(std::max(field->width(), sizeHint().width()), room);
    const int height = heightForWidth(width);
    int left = std::clamp(below.x(), 2, std::max(2, window->width() - 2 - width));
    int top = below.y();
    if (top + height > window->height()) {
        top = std::max(0, field->mapTo(window, QPoint()).y() - height - 1);
    }
    setGeometry(left, top, width, height);
    raise();
    show();
    m_timer.start();
}

void FieldNote::Hide()
{
    m_timer.stop();
    hide();
}

} // namespace tavelin
