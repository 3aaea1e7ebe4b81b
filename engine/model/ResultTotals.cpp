#include "engine/model/ResultTotals.h"

#include "engine/model/FileEntries.h"

ResultTotals ComputeTotals(const FileEntries& entries)
{
    ResultTotals totals;
    totals.duplicates = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (entries.StartsGroup(i))
        {
            ++totals.groups;
            continue;
        }
        ++totals.redundantCopies;
        totals.reclaimableBytes += entries[i].size;  // a copy's size is its group's size
    }
    return totals;
}
