#pragma once

#include "messageboxes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace tavelin::testsupport {

// One box as it was shown.
struct ShownBox {
    QPointer<QWidget> parent;
    MessageKind kind = MessageKind::Error;
    QString caption; // as it would appear: the standard caption when the caller gave none
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer answer = MessageAnswer::Ok;
};

// Message boxes for tests: answers come from a queue instead of a modal loop, and every box
// shown is recorded. A box with only OK answers OK and takes nothing from the queue; a box with
// Cancel takes the next queued answer, or, with nothing queued, answers Cancel (as its close
// button would) and counts as unexpected.
class FakeMessageBoxes : public MessageBoxes {
public:
    void Queue(std::initializer_list<MessageAnswer> answers)
    {
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }

    MessageAnswer Show(QWidget *parent, MessageKind kind, const QString &text,
                       MessageButtons buttons = MessageButtons::Ok,
                       const QString &caption = {}) override;

    // Runs while a box is "open", after it was recorded: lets a test look at the program's
    // state at that moment, or spin the event loop as a modal box would.
    std::function<void(const ShownBox &)> whileShown;

    const std::vector<ShownBox> &shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }
    int pending() const { return static_cast<int>(m_answers.size()); }
    void Clear()
    {
        m_shown.clear();
        m_unexpected = 0;
    }

private:
    std::deque<MessageAnswer> m_answers;
    std::vector<ShownBox> m_shown;
    int m_unexpected = 0;
};

} // namespace tavelin::testsupport
