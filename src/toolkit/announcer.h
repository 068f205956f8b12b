#pragma once

#include <QString>
#include <QWidget>

namespace tavelin {

// Says a text to a screen reader without showing anything: a one-pixel child that draws
// nothing and that assistive technology takes for a notification each time it appears. Screen
// readers speak changes of the control with the focus only; this is how a change elsewhere in
// the window (a new question while the focus stays on the answers) is heard as it happens.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget *window);

    void Announce(const QString &text);
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tavelin
