#include "accessible.h"

#include "textlabel.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace tavelin {
namespace {

class AccessibleTextLabel : public QAccessibleWidget {
public:
    explicit AccessibleTextLabel(TextLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return WithoutMnemonics(static_cast<const TextLabel *>(widget())->text());
        }
        return QAccessibleWidget::text(kind);
    }

    // A label that says what a control is for is no loose text of the window: a screen reader
    // reads it with the control, not again with every mention of the window.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        QWidget *control = static_cast<const TextLabel *>(widget())->labelFor();
        if (control != nullptr && match.testFlag(QAccessible::Labelled)) {
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control)) {
                found.append({face, QAccessible::Labelled});
            }
        }
        return found;
    }
};

// A note that appears to tell the pupil something, read out as it appears.
class AccessibleFieldNote : public QAccessibleWidget {
public:
    explicit AccessibleFieldNote(QLabel *note) : QAccessibleWidget(note, QAccessible::Notification)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const QLabel *>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *MakeInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("tavelin::TextLabel")) {
        return new AccessibleTextLabel(static_cast<TextLabel *>(object));
    }
    if (className == QLatin1String("tavelin::FieldNote")) {
        return new AccessibleFieldNote(static_cast<QLabel *>(object));
    }
    if (className == QLatin1String("tavelin::PictureBox")) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    }
    if (className == QLatin1String("tavelin::TGifImage")) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Animation);
    }
    // A window made straight from a plain widget is a window, as Qt reads its main windows;
    // left to Qt it would be a filler, which a screen reader passes over.
    auto *widget = static_cast<QWidget *>(object);
    if (widget->isWindow() && className == QLatin1String(object->metaObject()->className()) &&
        object->metaObject()->superClass() == &QWidget::staticMetaObject) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

// Qt's line edit selects its text as the Tab key brings the focus, and tells of the caret it
// moved before it tells of the focus. The field takes such a focus as a plain one, and
// selects its text once the focus has been told.
class FocusBeforeCaret : public QObject {
public:
    explicit FocusBeforeCaret(QLineEdit *field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field || event->type() != QEvent::FocusIn) {
            return false;
        }
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
            return false;
        }
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(m_field, &plain);
        QTimer::singleShot(0, m_field, [field = m_field] {
            if (field->hasFocus() && !field->hasSelectedText()) {
                field->selectAll();
            }
        });
        return true;
    }

private:
    QLineEdit *m_field;
};

} // namespace

void FocusHeardBeforeCaret(QLineEdit *field)
{
    field->installEventFilter(new FocusBeforeCaret(field));
}

void ChoiceHeard(QComboBox *box, const QString &none)
{
    const auto describe = [box, none] {
        box->setAccessibleDescription(box->currentIndex() < 0 ? none : box->currentText());
    };
    describe();
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, describe](int index) {
        describe();
        // Qt tells only that the list's name changed, which screen readers take for noise;
        // the entry of the closed list's view, given the focus, is read as the new choice.
        if (index < 0 || !box->hasFocus() || !QAccessible::isActive()) {
            return;
        }
        QAccessibleEvent focus(box->view(), QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    });
}

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

QString WithoutMnemonics(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            ++i;
            if (i == caption.size()) {
                break;
            }
        }
        plain += caption[i];
    }
    return plain;
}

} // namespace tavelin
