#include "announcer.h"

namespace tavelin {

Announcer::Announcer(QWidget *window) : QWidget(window)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::Announce(const QString &text)
{
    // Hidden and shown again, so that a repeated text is heard again too.
    hide();
    m_text = text;
    lower();
    show();
}

} // namespace tavelin
