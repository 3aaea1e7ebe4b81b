// SPDX-License-Identifier: MIT
// The mount a file or folder is reached through. Two folders of one file system seen
// through two mounts (a bind mount) share a device number, but rename(2) and link(2)
// between them fail with EXDEV: the mount, not the device, says whether they can work.
#pragma once

#include <cstdint>
#include <optional>

// The mount id of the open file or folder `fd` (an O_PATH descriptor will do); nothing
// where the kernel cannot tell.
std::optional<std::uint64_t> MountIdOf(int fd);
