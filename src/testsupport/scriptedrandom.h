#pragma once

#include "randomsource.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace tavelin::testsupport {

// A random source that gives the values a test queues, then counts up (modulo the bound), so
// a draw always ends. Records the bound of every draw.
class ScriptedRandom : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<std::int32_t> values) : m_queue(values) {}

    void Queue(std::initializer_list<std::int32_t> values)
    {
        m_queue.insert(m_queue.end(), values.begin(), values.end());
    }
    std::int32_t Below(std::int32_t n) override;

    const std::vector<std::int32_t> &bounds() const { return m_bounds; }

private:
    std::deque<std::int32_t> m_queue;
    std::vector<std::int32_t> m_bounds;
    std::int64_t m_next = 0;
};

} // namespace tavelin::testsupport
