// SPDX-License-Identifier: MIT
// The last stage of the hashing step: nothing is called a copy on the word of an
// earlier read alone.
//
// Every file that would end up in a group is measured again. One that is no longer the
// regular file step 2 measured (another type, device or inode: a FIFO or another file
// put in its place) is left out and logged as a file that cannot be read. One whose
// length or times changed since step 2 is read again once, as it now stands; one that
// changes again, or whose length changed, is left out as changed.
//
// A digest from the digest cache is trusted only as far as its key can tell: a write
// through a shared mapping may leave the times as they were, and read-only images made
// with fixed times look alike when mounted in turn at one place. So the files of a
// group that holds such a digest are also compared at their first and last blocks and
// at one block whose place is chosen anew each run; when they differ there, the files
// with digests from the cache are read whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "engine/compare/CopyFinder.h"
#include "engine/model/FileEntries.h"
#include "engine/run/HashingBytes.h"
#include "engine/run/StepReader.h"

// The files whose digest another file also has, sorted by digest.
std::vector<std::size_t> WouldBeCopies(const std::vector<CopyFinder::Outcome>& outcomes);

// fromCache[i]: outcome i's digest came from the cache. Entries changed since step 2
// take their key as they now stand. Returns how many digests from the cache were
// replaced by a read, or none when the run was cancelled.
std::optional<std::size_t> ConfirmCopies(std::vector<FileEntries::Entry>& entries,
                                         std::vector<CopyFinder::Outcome>& outcomes, std::vector<bool> fromCache,
                                         const InParallel& inParallel, const std::function<bool()>& cancelled,
                                         HashingBytes& bytes, std::atomic<std::size_t>& decided);
