#pragma once

#include "clock.h"

#include <ctime>
#include <deque>
#include <initializer_list>

namespace tavelin::testsupport {

// A clock that gives the times a test queues, then keeps giving the last one. Counts its reads.
class ScriptedClock : public Clock {
public:
    ScriptedClock() = default;
    ScriptedClock(std::initializer_list<std::time_t> times) : m_queue(times) {}

    void Queue(std::initializer_list<std::time_t> times)
    {
        m_queue.insert(m_queue.end(), times.begin(), times.end());
    }
    std::time_t Now() override
    {
        ++m_reads;
        if (!m_queue.empty()) {
            m_last = m_queue.front();
            m_queue.pop_front();
        }
        return m_last;
    }
    int reads() const { return m_reads; }

private:
    std::deque<std::time_t> m_queue;
    std::time_t m_last = 0;
    int m_reads = 0;
};

} // namespace tavelin::testsupport
