// SPDX-License-Identifier: MIT
// How many descriptors a run may hold open at once, and what to do when there are none.
//
// A search holds handles on folders (the walk, and each thread's cache of them), files
// read together (the batched reads, the lockstep comparison) and the rest of the
// program's own: its log, the result being written, the digest cache's database, the
// desktop's toolkit. Each part sizes itself from the limit in force, so that together
// they stay well below it; an open that still finds none left is waited out for a
// moment, and never taken for a file that cannot be read.
#pragma once

#include <cerrno>
#include <cstddef>

// Raises the soft limit on open descriptors to the hard limit, which is what the
// program may use; before each run (a second call changes nothing).
void RaiseDescriptorLimit();

// The descriptors each of `threads` threads of a run may hold open at once, with the
// limit in force now: a share of what is left after a reserve for the rest of the
// program. Never below a handful.
std::size_t DescriptorsPerThread(unsigned threads);

// Whether an open failed for want of a descriptor (the process's limit or the
// system's) rather than because of the file or folder opened.
inline bool OutOfHandles(int error) { return error == EMFILE || error == ENFILE; }

// Waits a little longer on each try for descriptors to be closed elsewhere (another
// thread, another program); false, without waiting, once `tries` waits were made.
// errno is kept.
bool WaitForHandles(unsigned tries);

// Calls `open` (a descriptor, or -1 with errno set) again while it fails for want of
// descriptors, for a bounded while.
template <class Open>
int OpenWaiting(Open open)
{
    int fd = open();
    for (unsigned tries = 0; fd < 0 && OutOfHandles(errno) && WaitForHandles(tries); ++tries)
        fd = open();
    return fd;
}
