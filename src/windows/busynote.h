#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace tavelin {

// While the program waits for a shared file that another computer holds, a small window over
// `owner` says so and the pointer turns busy, so that the pupil sees why nothing happens. Shown
// on the first Wait() only; each Wait() lets the windows repaint (not take input). Gone when
// destroyed.
class BusyNote {
public:
    BusyNote(QWidget *owner, QString text);
    ~BusyNote();
    BusyNote(const BusyNote &) = delete;
    BusyNote &operator=(const BusyNote &) = delete;

    void Wait();
    bool shown() const { return m_window != nullptr; }

private:
    QWidget *m_owner;
    QString m_text;
    std::unique_ptr<QWidget> m_window;
};

} // namespace tavelin
