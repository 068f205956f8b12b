#include "accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>

namespace tavelin::testsupport {
namespace {

std::vector<std::pair<const QObject *, QAccessible::Event>> &Seen()
{
    static std::vector<std::pair<const QObject *, QAccessible::Event>> seen;
    return seen;
}

void Record(QAccessibleEvent *event)
{
    Seen().emplace_back(event->object(), event->type());
}

void SetActive(bool active)
{
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(active);
    }
}

} // namespace

AccessibleEvents::AccessibleEvents()
{
    Seen().clear();
    QAccessible::installUpdateHandler(&Record);
    SetActive(true);
}

AccessibleEvents::~AccessibleEvents()
{
    SetActive(false);
    QAccessible::installUpdateHandler(nullptr);
    Seen().clear();
}

int AccessibleEvents::Count(const QObject *object, QAccessible::Event type) const
{
    return static_cast<int>(std::count(Seen().begin(), Seen().end(), std::pair(object, type)));
}

void AccessibleEvents::Clear()
{
    Seen().clear();
}

} // namespace tavelin::testsupport
