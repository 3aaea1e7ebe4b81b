// SPDX-License-Identifier: MIT
#include "cli/TotalsLine.h"

#include "engine/job/HumanUnits.h"
#include "engine/run/RunOutcome.h"

namespace
{
// Builds each counted part of the totals line; only a count of exactly 1 takes the singular, so 0
// reads as "groups" just as 2 does.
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
