// SPDX-License-Identifier: MIT
#include "engine/model/ResultTotals.h"

#include "engine/model/CopyRule.h"
#include "engine/model/FileEntries.h"

ResultTotals ComputeTotals(const FileEntries& entries)
{
    ResultTotals totals;
    totals.duplicates = entries.size();
    for (std::size_t first = 0; first < entries.size();)
    {
        std::size_t end = first + 1;
        bool hasReference = entries.IsReference(entries[first]);
        for (; end < entries.size() && !entries.StartsGroup(end); ++end)
            hasReference = hasReference || entries.IsReference(entries[end]);
        ++totals.groups;
        // Without references the first stands for the file kept: whichever a keep rule
        // picks, the others count the same.
        for (std::size_t i = first; i < end; ++i)
        {
            if (!IsRedundantCopy(entries.IsReference(entries[i]), !hasReference && i == first))
                continue;
            ++totals.redundantCopies;
            totals.reclaimableBytes += entries[i].size - entries.SharedBytesOf(entries[i]);
        }
        first = end;
    }
    return totals;
}
