#include "fakemessageboxes.h"

namespace tavelin::testsupport {

MessageAnswer FakeMessageBoxes::Show(QWidget *parent, MessageKind kind, const QString &text,
                                     MessageButtons buttons, const QString &caption)
{
    ShownBox box;
    box.parent = parent;
    box.kind = kind;
    box.caption = caption.isEmpty() ? StandardCaption(kind) : caption;
    box.text = text;
    box.buttons = buttons;
    // A box with only OK can answer nothing else and leaves the queue to the boxes that ask.
    if (buttons == MessageButtons::OkCancel) {
        if (m_answers.empty()) {
            box.answer = MessageAnswer::Cancel;
            ++m_unexpected;
        } else {
            box.answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    m_shown.push_back(box);
    if (whileShown) {
        whileShown(box);
    }
    return box.answer;
}

} // namespace tavelin::testsupport
