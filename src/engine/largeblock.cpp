#include "largeblock.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace tavelin {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// A large block's mapping: its length rounded up to whole huge pages.
std::size_t MappedLength(std::size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void *AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kHugePage) {
        if (void *block = std::malloc(bytes ? bytes : 1))
            return block;
        throw std::bad_alloc();
    }
    // Only a huge page's worth of memory that starts on a huge page boundary can be a huge page;
    // the kernel places a mapping there only for some lengths, and only some kernels do. Where
    // it did not, the ends of the block were faulted in 4 KiB at a time, and how much of the
    // block that was depended on where the mapping landed: a tenth of the load time, varying
    // from run to run and machine to machine. So the block is placed on a boundary by hand:
    // mapped a huge page longer, with the unaligned head and the tail cut off again.
    const std::size_t length = MappedLength(bytes);
    void *mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::size_t tail = kHugePage - (aligned - start))
        ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(block, length, MADV_HUGEPAGE); // a hint; without huge pages all still works
#endif
    return block;
}

void FreeLargeBlock(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kHugePage)
        std::free(block);
    else
        ::munmap(block, MappedLength(bytes));
}

} // namespace tavelin
