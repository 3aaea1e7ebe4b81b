// SPDX-License-Identifier: MIT
// The file sizes a search keeps (both bounds included). The default keeps every size,
// so a job without a size filter gives the same result as before the filter existed.
#pragma once

#include <cstdint>
#include <limits>

struct SizeRange
{
    std::uint64_t min = 0;
    std::uint64_t max = std::numeric_limits<std::uint64_t>::max();

    bool Contains(std::uint64_t size) const { return size >= min && size <= max; }
};
