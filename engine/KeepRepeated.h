// The comparison steps: in a list sorted by key, keep exactly the entries whose key
// occurs at least twice, in their order. One pass, in place (no per-entry removal).
#pragma once

#include <cstddef>
#include <vector>

template <class T, class SameKey, class Progress>
void KeepRepeatedKeys(std::vector<T>& entries, SameKey sameKey, Progress progress)
{
    const std::size_t n = entries.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        progress(i);
        // entries[i - 1] is still intact here: earlier writes went to positions < i - 1
        // or copied it onto itself.
        const bool repeated = (i > 0 && sameKey(entries[i - 1], entries[i])) ||
                              (i + 1 < n && sameKey(entries[i], entries[i + 1]));
        if (repeated)
            entries[kept++] = entries[i];
    }
    entries.resize(kept);
}
