// SPDX-License-Identifier: MIT
// What a result amounts to: groups, copies and the bytes they take.
#include <gtest/gtest.h>

#include "engine/model/FileEntries.h"
#include "engine/model/ResultTotals.h"

namespace
{
// A result model of groups given as (size, number of files); each group its own digest.
FileEntries Result(const std::vector<std::pair<std::uint64_t, int>>& groups)
{
    FileEntries entries;
    const auto folder = entries.AddFolder("/t");
    std::uint8_t digest = 0;
    for (const auto& [size, count] : groups)
    {
        ++digest;
        for (int k = 0; k < count; ++k)
        {
            entries.AddFile(folder, "f" + std::to_string(entries.size()));
            entries[entries.size() - 1].size = size;
            entries[entries.size() - 1].digest.fill(digest);
        }
    }
    return entries;
}
} // namespace

TEST(ResultTotalsTest, CountsGroupsCopiesAndReclaimableBytes)
{
    struct Case
    {
        std::vector<std::pair<std::uint64_t, int>> groups;
        ResultTotals expected;
    };
    const std::vector<Case> cases = {
        {{}, {0, 0, 0, 0}},
        {{{10, 2}}, {1, 2, 1, 10}},
        {{{0, 3}}, {1, 3, 2, 0}},
        {{{1000, 3}, {500, 2}}, {2, 5, 3, 2500}},
        {{{6200000000ULL, 2}, {6200000000ULL, 2}, {7, 4}}, {3, 8, 5, 12400000021ULL}},
    };
    for (const auto& c : cases)
    {
        const ResultTotals totals = ComputeTotals(Result(c.groups));
        EXPECT_EQ(totals.groups, c.expected.groups);
        EXPECT_EQ(totals.duplicates, c.expected.duplicates);
        EXPECT_EQ(totals.redundantCopies, c.expected.redundantCopies);
        EXPECT_EQ(totals.reclaimableBytes, c.expected.reclaimableBytes);
    }
}

// Every reference file of a group is kept, so only the others are copies; a group
// without references keeps its first file.
TEST(ResultTotalsTest, AGroupKeepsAllItsReferences)
{
    struct Case
    {
        const char* name;
        std::vector<bool> references;  // one group of 100-byte files, in order
        std::uint64_t copies;
    };
    const std::vector<Case> cases = {
        {"none", {false, false, false}, 2},
        {"one", {true, false, false}, 2},
        {"two", {true, true, false}, 1},
        {"all but none", {true, true, true, false, false}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileEntries entries;
        const auto plain = entries.AddFolder("/t");
        const auto reference = entries.AddFolder("/r");
        entries.MarkReferencesFrom(reference);
        for (const bool isReference : c.references)
        {
            entries.AddFile(isReference ? reference : plain, "f" + std::to_string(entries.size()));
            entries[entries.size() - 1].size = 100;
            entries[entries.size() - 1].digest.fill(1);
        }
        const ResultTotals totals = ComputeTotals(entries);
        EXPECT_EQ(totals.redundantCopies, c.copies);
        EXPECT_EQ(totals.reclaimableBytes, c.copies * 100);
    }
}
