#include "largeblock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tavelin {
namespace {

// Every block holds what was asked for, to its last byte; a block of a huge page or more starts
// on a huge page boundary, so that all of it can be backed by huge pages.
TEST(LargeBlock, HoldsWhatWasAskedAndStartsOnAHugePage)
{
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), kHugePage - 1, kHugePage,
                                    kHugePage + 1, 53 * kHugePage / 2 + 65}) {
        auto *block = static_cast<unsigned char *>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (bytes > 0) {
            std::memset(block, 0xA5, bytes);
            EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
        }
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u) << bytes;
        }
        FreeLargeBlock(block, bytes);
    }
}

TEST(LargeBlock, ArrayGrowsKeepingItsValues)
{
    LargeArray<std::int32_t> values;
    for (std::int32_t i = 0; i < 1'000'000; ++i)
        values.push_back(i);
    ASSERT_EQ(values.size(), 1'000'000u);
    for (std::int32_t i = 0; i < 1'000'000; i += 99'999)
        EXPECT_EQ(values[static_cast<std::size_t>(i)], i);
}

} // namespace
} // namespace tavelin
