// SPDX-License-Identifier: MIT
// Runs of equal keys in a sorted list: the shape of every grouping step (sizes,
// digests, fast keys, block keys).
#pragma once

#include <cstddef>
#include <vector>

// Calls run(begin, end) for each maximal run [begin, end) of positions below `count`
// where same(begin, k) holds for every k in the run; `same` must be an equivalence
// on the positions it is asked about (a position may be unlike even itself).
template <class Same, class Run>
void ForEachRun(std::size_t count, Same same, Run run)
{
    for (std::size_t begin = 0; begin < count;)
    {
        std::size_t end = begin + 1;
        while (end < count && same(begin, end))
            ++end;
        run(begin, end);
        begin = end;
    }
}

// The comparison steps: in a list sorted by key, keeps exactly the entries whose key
// occurs at least twice, in their order, in one pass and in place. progress(i) is
// called before each entry is looked at.
template <class T, class SameKey, class Progress>
void KeepRepeatedKeys(std::vector<T>& entries, SameKey sameKey, Progress progress)
{
    std::size_t kept = 0;
    // A run is read before any of it is overwritten: writes go to positions below its start.
    ForEachRun(
        entries.size(), [&](std::size_t a, std::size_t b) { return sameKey(entries[a], entries[b]); },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
            {
                progress(i);
                if (end - begin > 1)
                    entries[kept++] = entries[i];
            }
        });
    entries.resize(kept);
}
