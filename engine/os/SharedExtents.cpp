// SPDX-License-Identifier: MIT
#include "engine/os/SharedExtents.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <memory>

namespace
{
// Reads extent maps through FIEMAP and compares files by where their bytes lie on the device.
// ExtentsOf pages through one file's map; SharesAllExtents tests two such lists for equality, and
// SharedBytes adds up their overlap. When ExtentsOf fails for either file, both callers report no
// sharing.
constexpr unsigned kPerCall = 128;
constexpr std::uint32_t kNoPlace =
    FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_INLINE |
    FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_UNWRITTEN;
} // namespace

bool ExtentsOf(int fd, std::vector<Extent>& extents)
{
    extents.clear();
    const std::size_t bytes = sizeof(fiemap) + kPerCall * sizeof(fiemap_extent);
    // 64-bit words give the buffer the alignment fiemap needs; adding 7 rounds the byte count up
    // to whole words.
    std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[(bytes + 7) / 8]);
    auto* map = reinterpret_cast<fiemap*>(buffer.get());
    std::uint64_t start = 0;
    // Only the first call flushes, so that delayed data has its place before the map is read.
    for (std::uint32_t flags = FIEMAP_FLAG_SYNC;; flags = 0)
    {
        *map = fiemap{};
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = flags;
        map->fm_extent_count = kPerCall;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return false;
        // An empty or wholly sparse file ends here with no extents, which is still a success.
        if (map->fm_mapped_extents == 0)
            return true;
        for (std::uint32_t k = 0; k < map->fm_mapped_extents; ++k)
        {
            const fiemap_extent& e = map->fm_extents[k];
            if (e.fe_flags & kNoPlace)
                return false;
            Extent* last = extents.empty() ? nullptr : &extents.back();
            // Both offsets must adjoin: {0, 4096, 4096} then {4096, 8192, 4096} become {0, 4096,
            // 8192}. Without merging, the same layout cut differently would compare unequal.
            if (last && last->logical + last->length == e.fe_logical && last->physical + last->length == e.fe_physical)
                last->length += e.fe_length;
            else
                extents.push_back({e.fe_logical, e.fe_physical, e.fe_length});
            start = e.fe_logical + e.fe_length;
            if (e.fe_flags & FIEMAP_EXTENT_LAST)
                return true;
        }
    }
}

bool SharesAllExtents(int a, int b)
{
    std::vector<Extent> one, two;
    // Two files without extents would compare equal though they share no storage.
    return ExtentsOf(a, one) && ExtentsOf(b, two) && !one.empty() && one == two;
}

std::uint64_t SharedBytes(int kept, int copy)
{
    std::vector<Extent> places, copyExtents;
    if (!ExtentsOf(kept, places) || !ExtentsOf(copy, copyExtents))
        return 0;
    // The kept file's places as disjoint runs in device order: a file may share
    // extents within itself, and each byte of the copy counts once.
    std::sort(places.begin(), places.end(),
              [](const Extent& a, const Extent& b) { return a.physical < b.physical; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // [begin, end)
    // Places [0, 8), [4, 12) and [20, 24) become the runs [0, 12) and [20, 24).
    for (const Extent& e : places)
        if (!runs.empty() && e.physical <= runs.back().second)
            runs.back().second = std::max(runs.back().second, e.physical + e.length);
        else
            runs.emplace_back(e.physical, e.physical + e.length);
    std::uint64_t shared = 0;
    for (const Extent& c : copyExtents)
    {
        const std::uint64_t end = c.physical + c.length;
        // Disjoint sorted runs have rising ends too, so a binary search finds the first one ending
        // past the extent's start. With the runs above, a copy at [10, 22) counts 2 + 2 = 4.
        auto run = std::upper_bound(runs.begin(), runs.end(), c.physical,
                                    [](std::uint64_t at, const auto& r) { return at < r.second; });
        for (; run != runs.end() && run->first < end; ++run)
            shared += std::min(end, run->second) - std::max(c.physical, run->first);
    }
    return shared;
}
