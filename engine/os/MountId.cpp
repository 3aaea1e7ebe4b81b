// SPDX-License-Identifier: MIT
#include "engine/os/MountId.h"

#include <fcntl.h>
#include <sys/stat.h>

// Asks statx about the descriptor itself, and checks the returned mask because an older kernel can
// succeed without filling in the id.
std::optional<std::uint64_t> MountIdOf(int fd)
{
    struct statx st = {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return st.stx_mnt_id;
}
