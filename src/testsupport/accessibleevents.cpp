/*
 * Collects Qt's accessibility events in one list for the whole process, because the update handler
 * is a plain function that can't know which recorder it serves. The constructor empties the list
 * before it installs the handler and switches accessibility on; the destructor undoes this in
 * reverse. Counting and searching only read the list.
 */
#include "accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>

namespace tavelin::testsupport {
namespace {

struct Event {
    const QObject *object;
    QAccessible::Event type;
    int child;
};

std::vector<Event> &Seen()
{
    static std::vector<Event> seen;
    return seen;
}

void Record(QAccessibleEvent *event)
{
    // Only plain values are kept: the object pointer is compared later but never followed, so the
    // object may be gone by then.
    Seen().push_back({event->object(), event->type(), event->child()});
}

bool Matches(const Event &event, const QObject *object, QAccessible::Event type, int child)
{
    // kWhole needs no case here, since -1 is the child number Qt gives an event on the object
    // itself.
    return event.object == object && event.type == type &&
           (child == AccessibleEvents::kAny || event.child == child);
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
    return Count(object, type, kAny);
}

int AccessibleEvents::Count(const QObject *object, QAccessible::Event type, int child) const
{
    return static_cast<int>(std::count_if(Seen().begin(), Seen().end(), [&](const Event &event) {
        return Matches(event, object, type, child);
    }));
}

int AccessibleEvents::First(const QObject *object, QAccessible::Event type, int child) const
{
    const auto found = std::find_if(Seen().begin(), Seen().end(), [&](const Event &event) {
        return Matches(event, object, type, child);
    });
    // Positions count from 0 since the last Clear, so comparing two of them tells which event came
    // first.
    return found == Seen().end() ? -1 : static_cast<int>(found - Seen().begin());
}

void AccessibleEvents::Clear()
{
    Seen().clear();
}

} // namespace tavelin::testsupport
