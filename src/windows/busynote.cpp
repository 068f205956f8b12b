/*
 * Shows a small window while the caller waits. The first Wait() builds it and sets the busy
 * cursor, and every Wait() then handles pending events, so it has to be called repeatedly for the
 * windows to stay painted. The window pointer also records whether the cursor was changed.
 */
#include "busynote.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace tavelin {

BusyNote::BusyNote(QWidget *owner, QString text) : m_owner(owner), m_text(std::move(text)) {}

BusyNote::~BusyNote()
{
    // Override cursors form a stack, so one is taken off only if Wait() put one on.
    if (m_window)
        QApplication::restoreOverrideCursor();
}

void BusyNote::Wait()
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>(m_owner, Qt::Dialog | Qt::CustomizeWindowHint |
                                                          Qt::WindowTitleHint);
        m_window->setWindowTitle(QStringLiteral("Tavelin"));
        m_window->setWindowModality(Qt::WindowModal);
        auto *label = new QLabel(m_text, m_window.get());
        label->setMargin(12);
        auto *layout = new QHBoxLayout(m_window.get());
        layout->addWidget(label);
        m_window->setAccessibleName(m_text);
        m_window->adjustSize();
        m_window->setFixedSize(m_window->size());
        if (m_owner) {
            const QRect owner = m_owner->frameGeometry();
            // With the owner's centre at (500, 400) and the note's own at (100, 30), the note
            // moves to (400, 370).
            m_window->move(owner.center() - m_window->rect().center());
        }
        m_window->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tavelin
