// SPDX-License-Identifier: MIT
// The command line's closing line: what a result amounts to, in words.
#include <gtest/gtest.h>

#include "cli/TotalsLine.h"
#include "engine/model/ResultTotals.h"

TEST(TotalsLineTest, SaysGroupsCopiesAndReclaimableBytes)
{
    // The totals of the results ResultTotalsTest computes.
    const std::vector<std::pair<ResultTotals, std::string>> cases = {
        {{0, 0, 0, 0}, "0 groups, 0 redundant copies, 0 B reclaimable"},
        {{1, 2, 1, 10}, "1 group, 1 redundant copy, 10 B reclaimable"},
        {{1, 3, 2, 0}, "1 group, 2 redundant copies, 0 B reclaimable"},
        {{2, 5, 3, 2500}, "2 groups, 3 redundant copies, 2.5 kB reclaimable"},
        {{3, 8, 5, 12400000021ULL}, "3 groups, 5 redundant copies, 12.4 GB reclaimable"},
    };
    for (const auto& [totals, line] : cases)
        EXPECT_EQ(TotalsLine(totals), line);
}

TEST(TotalsLineTest, GroupsLargeCounts)
{
    ResultTotals totals;
    totals.groups = 3412;
    totals.redundantCopies = 8210;
    totals.reclaimableBytes = 12400000000ULL;
    EXPECT_EQ(TotalsLine(totals), "3,412 groups, 8,210 redundant copies, 12.4 GB reclaimable");
}
