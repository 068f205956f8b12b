#include "largeblock.h"

#include <cstdlib>
#include <sys/mman.h>

namespace tavelin {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

} // namespace

void *AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kHugePage) {
        if (void *block = std::malloc(bytes ? bytes : 1))
            return block;
        throw std::bad_alloc();
    }
    void *block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(block, bytes, MADV_HUGEPAGE); // a hint; without huge pages all still works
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
        ::munmap(block, bytes);
}

} // namespace tavelin
