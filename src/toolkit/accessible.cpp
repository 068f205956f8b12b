#include "accessible.h"

#include "announcer.h"
#include "textlabel.h"

#include <QAccessibleWidget>
#include <QLabel>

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

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const Announcer *>(widget())->text();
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
    if (className == QLatin1String("tavelin::Announcer")) {
        return new AccessibleAnnouncer(static_cast<Announcer *>(object));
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

} // namespace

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
