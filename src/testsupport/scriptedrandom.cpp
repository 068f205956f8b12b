/*
 * Hands out queued values first, exactly as given, then counts upwards modulo n, recording every
 * bound asked for.
 */
#include "scriptedrandom.h"

namespace tavelin::testsupport {

std::int32_t ScriptedRandom::Below(std::int32_t n)
{
    m_bounds.push_back(n);
    if (!m_queue.empty()) {
        const std::int32_t value = m_queue.front();
        m_queue.pop_front();
        return value;
    }
    return static_cast<std::int32_t>(m_next++ % n);
}

} // namespace tavelin::testsupport
