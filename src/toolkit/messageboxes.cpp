/*
 * Runs a modal message box and reduces the way it was closed to OK or Cancel. The kind picks the
 * icon and, when the caller gives no caption, the title. The buttons are added first, then the box
 * is widened for its title, and only then does it run.
 */
#include "messageboxes.h"

#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace tavelin {

QString StandardCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

namespace {

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer StandardMessageBoxes::Show(QWidget *parent, MessageKind kind, const QString &text,
                                         MessageButtons buttons, const QString &caption)
{
    QMessageBox box(IconOf(kind), caption.isEmpty() ? StandardCaption(kind) : caption, text,
                    QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setIcon(QIcon()); // the classic boxes have plain buttons
    box.setDefaultButton(ok);
    // With OK alone, Escape and the close button count as a click on OK, so such a box answers Ok;
    // a Cancel button takes this role over below.
    box.setEscapeButton(ok);
    if (buttons == MessageButtons::OkCancel) {
        QPushButton *cancel = box.addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("Cancel"));
        cancel->setIcon(QIcon());
        box.setEscapeButton(cancel);
    }
    // A box as narrow as a short text would leave the window manager too little title bar for
    // the caption ("Information" shown as "Inf...ion"); the box sizes itself from its grid.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // A caption 60 pixels wide asks for 200, so the minimum of 220 holds; one of 100 pixels
        // gets 240.
        const int captionRoom = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 140;
        grid->addItem(new QSpacerItem(std::max(captionRoom, 220), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // The box owns both buttons, so the pointers are compared while it still exists.
    return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

} // namespace tavelin
