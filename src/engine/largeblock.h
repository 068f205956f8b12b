#pragma once

#include <cstddef>
#include <new>

namespace tavelin {

// Memory for the few big arrays of a loaded bank. Blocks of a few megabytes come straight from
// the system and are marked for huge pages where the system offers them: a million-question
// bank then costs a few hundred page faults instead of tens of thousands, which otherwise take
// as long as reading and descrambling the whole file.
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes) noexcept;

template<class T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template<class U> LargeBlockAllocator(const LargeBlockAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(AllocateLargeBlock(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
    template<class U> bool operator==(const LargeBlockAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace tavelin
