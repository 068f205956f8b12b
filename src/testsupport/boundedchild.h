#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavelin::testsupport {

// What a bounded child left: the text its body returned, when it ended by itself.
struct BoundedChildResult {
    bool ended = false;
    std::string report; // what the body returned
    std::string how;    // when it did not end by itself: the signal that ended it, or why
};

// Runs `body` in a child process that is killed when it has not ended within `seconds` and that
// may take no more than `memoryBytes` of address space (not under the sanitizers, which reserve
// far more than that), so that code that waits or reads for ever fails a test instead of
// hanging it.
BoundedChildResult RunInBoundedChild(const std::function<std::string()> &body, unsigned seconds,
                                     std::uint64_t memoryBytes);

} // namespace tavelin::testsupport
