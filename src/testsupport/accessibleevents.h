#pragma once

#include <QAccessible>

#include <utility>
#include <vector>

namespace tavelin::testsupport {

// Records the accessibility events sent while it lives, as the platform's bridge to a screen
// reader would receive them. Qt hands events on only while accessibility is active, which
// without a screen reader it is not: the recorder switches it on, and off again at the end.
// One recorder at a time.
class AccessibleEvents {
public:
    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents &) = delete;
    AccessibleEvents &operator=(const AccessibleEvents &) = delete;

    // Events of the type on the object, on the object itself or on any of its children.
    int Count(const QObject *object, QAccessible::Event type) const;
    // Events of the type on the object's child (an entry of a list), or with kWhole on the
    // object itself.
    int Count(const QObject *object, QAccessible::Event type, int child) const;
    // Where the first such event stands among all recorded, or -1.
    int First(const QObject *object, QAccessible::Event type, int child = kAny) const;
    void Clear();

    static constexpr int kWhole = -1;
    static constexpr int kAny = -2;
};

} // namespace tavelin::testsupport
