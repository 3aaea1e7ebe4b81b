// SPDX-License-Identifier: MIT
// Where a file's bytes lie on the device, as FIEMAP tells: two files whose extents lie
// at the same places share their storage (a reflink copy, a snapshot, an earlier
// deduplication), and sharing them again frees nothing.
#pragma once

#include <cstdint>
#include <vector>

struct Extent
{
    std::uint64_t logical = 0;   // offset in the file
    std::uint64_t physical = 0;  // offset on the device
    std::uint64_t length = 0;
    bool operator==(const Extent& o) const
    {
        return logical == o.logical && physical == o.physical && length == o.length;
    }
};

// The extents of the open file `fd`, flushed first, each run of adjacent ones merged;
// false where the file system cannot tell, or where an extent has no place of its own
// on the device (not yet written, inline, encoded): such bytes are never taken as
// shared.
bool ExtentsOf(int fd, std::vector<Extent>& extents);

// Whether the open files `a` and `b` lie wholly at the same places on the device.
bool SharesAllExtents(int a, int b);

// How many bytes of the open file `copy` lie at places on the device where bytes of the
// open file `kept` lie too, wherever in either file: what sharing `copy` with `kept`
// would not free. 0 where the file system cannot tell for either file.
std::uint64_t SharedBytes(int kept, int copy);
