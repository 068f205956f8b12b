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

    int Count(const QObject *object, QAccessible::Event type) const;
    void Clear();
};

} // namespace tavelin::testsupport
