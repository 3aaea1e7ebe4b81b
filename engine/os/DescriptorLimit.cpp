// SPDX-License-Identifier: MIT
#include "engine/os/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// Beyond this the shares are larger than any part of a run asks for.
constexpr rlim_t kEnough = 1 << 20;
// Waits of 1, 2, 4 ... 32 ms: a sixteenth of a second in all.
constexpr unsigned kMostWaits = 6;
} // namespace

void RaiseDescriptorLimit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);  // as it was if refused: the parts size themselves from it
}

std::size_t DescriptorsPerThread(unsigned threads)
{
    rlimit limit;
    const rlim_t most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, kEnough) : 1024;
    // A quarter, and at least 64, is kept for the rest of the program; half when the
    // limit is so low that 64 would leave less.
    const rlim_t reserve = std::min(most / 2, std::max<rlim_t>(64, most / 4));
    return std::max<std::size_t>(8, static_cast<std::size_t>(most - reserve) / std::max(1u, threads));
}

bool WaitForHandles(unsigned tries)
{
    if (tries >= kMostWaits)
        return false;
    const int error = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << tries));
    errno = error;
    return true;
}
