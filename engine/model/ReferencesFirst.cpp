// SPDX-License-Identifier: MIT
#include "engine/model/ReferencesFirst.h"

#include <algorithm>
#include <vector>

#include "engine/model/EqualRuns.h"

// Copies the groups worth showing into a second list, reorders each there and swaps it in. Entries
// must already hold digests, with equal ones adjacent.
void PutReferencesFirst(FileEntries& groups)
{
    std::vector<FileEntries::Entry>& entries = groups.Entries();
    const auto isReference = [&groups](const FileEntries::Entry& e) { return groups.IsReference(e); };
    std::vector<FileEntries::Entry> kept;
    kept.reserve(entries.size());
    ForEachRun(
        entries.size(), [&](std::size_t a, std::size_t b) { return entries[a].digest == entries[b].digest; },
        [&](std::size_t begin, std::size_t end) {
            const auto first = entries.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = entries.begin() + static_cast<std::ptrdiff_t>(end);
            // Leaves only this callback: the group is never copied, which drops it.
            if (std::all_of(first, last, isReference))
                return;
            const auto group = kept.insert(kept.end(), first, last);
            // A group listed as copy A, reference B, copy C becomes B, A, C.
            std::stable_partition(group, kept.end(), isReference);
        });
    entries.swap(kept);
}
