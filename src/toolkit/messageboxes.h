#pragma once

#include <QString>

class QWidget;

namespace tavelin {

// The kinds of the standard boxes; each has its own caption and icon.
enum class MessageKind { Error, Information, Confirmation };
enum class MessageButtons { Ok, OkCancel };
// The caller only tells OK from anything else: Escape and the box's close button answer Cancel.
enum class MessageAnswer { Ok, Cancel };

// The standard caption of a kind: "Error", "Information", "Confirm".
QString StandardCaption(MessageKind kind);

// The one seam every window shows its boxes through, so that tests can queue the answers
// instead of running a modal loop.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An empty caption stands for the standard caption of the kind.
    virtual MessageAnswer Show(QWidget *parent, MessageKind kind, const QString &text,
                               MessageButtons buttons = MessageButtons::Ok,
                               const QString &caption = {}) = 0;
};

// The real boxes: a modal QMessageBox with the kind's icon, OK as the default button and, when
// there is one, Cancel as the answer to Escape and to the close button.
class StandardMessageBoxes : public MessageBoxes {
public:
    MessageAnswer Show(QWidget *parent, MessageKind kind, const QString &text,
                       MessageButtons buttons = MessageButtons::Ok,
                       const QString &caption = {}) override;
};

} // namespace tavelin
