/*
 * Sums a grouped duplicate list into counts and words them as one line; the entries must stand
 * group by group, since the first of each is not counted as redundant.
 */
#include "engine/ResultTotals.h"

#include "engine/FileEntries.h"
#include "engine/HumanUnits.h"

ResultTotals ComputeTotals(const FileEntries& entries)
{
    ResultTotals totals;
    totals.duplicates = entries.size();
    // Three files of 10 bytes in one group give 1 group, 2 redundant copies and 20 reclaimable
    // bytes.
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

namespace
{
std::string Counted(std::uint64_t count, const char* one, const char* many)
{
    return GroupedNumber(count) + " " + (count == 1 ? one : many);
}
} // namespace

std::string TotalsLine(const ResultTotals& totals)
{
    return Counted(totals.groups, "group", "groups") + ", " +
           Counted(totals.redundantCopies, "redundant copy", "redundant copies") + ", " +
           ByteSizeText(totals.reclaimableBytes) + " reclaimable";
}
