// SPDX-License-Identifier: MIT
// The sizes a search keeps.
#include <gtest/gtest.h>

#include "engine/job/SizeRange.h"

TEST(SizeRangeTest, IncludesBothBounds)
{
    // A default-constructed range has no limits, so both ends of the 64-bit scale are inside.
    const SizeRange all;
    EXPECT_TRUE(all.Contains(0));
    EXPECT_TRUE(all.Contains(UINT64_MAX));

    const SizeRange range{1024, 2048};
    // Each bound is paired with its outer neighbour: 2048 is in and 2049 out, so an exclusive
    // upper comparison would fail here.
    const std::vector<std::pair<std::uint64_t, bool>> cases = {
        {0, false}, {1023, false}, {1024, true}, {2048, true}, {2049, false}};
    for (const auto& [size, inside] : cases)
        EXPECT_EQ(range.Contains(size), inside) << size;
}
