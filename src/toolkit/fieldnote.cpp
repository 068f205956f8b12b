#include "fieldnote.h"

#include <QEvent>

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
    Release();
    hide();
    setText(text);
    m_field = field;
    field->installEventFilter(this);
    // Cleared first, so that the description changes also when the same text repeats.
    field->setAccessibleDescription(QString());
    field->setAccessibleDescription(text);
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
    Release();
}

void FieldNote::Release()
{
    if (m_field == nullptr) {
        return;
    }
    m_field->removeEventFilter(this);
    m_field->setAccessibleDescription(QString());
    m_field = nullptr;
}

bool FieldNote::eventFilter(QObject *watched, QEvent *event)
{
    // A note is about the field being typed in: with the focus elsewhere it would only cover
    // the controls under it, and a screen reader would read it as the field's description
    // when the pupil came back.
    if (watched == m_field && event->type() == QEvent::FocusOut) {
        Hide();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace tavelin
