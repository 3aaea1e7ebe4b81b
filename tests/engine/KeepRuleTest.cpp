// SPDX-License-Identifier: MIT
// The keep rules over one set of groups: which file each rule keeps in each group, a
// tie going to the first listed, and a group's references kept whatever the rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/KeepRule.h"

namespace
{
// Runs each keep rule over one shared table of groups and compares the index of the file it keeps
// with the expected one. A group lists its files in order, since that order settles ties, and each
// rule's row holds one expected index per group, matched by position. Adding or moving a group
// therefore means changing the same column in every row.
struct Group
{
    const char* name;
    std::vector<ReportedFile> files;  // in the order listed
};

ReportedFile File(const std::string& path, std::int64_t mtimeNs, bool reference = false)
{
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    file.key.mtimeNs = mtimeNs;
    return file;
}

// The two accented letters take two bytes each, so that path has 7 bytes against 6 for "/t/abc":
// the shortest path is the second file, though counting characters would pick the first.
const std::vector<Group> kGroups = {
    {"mtimes rising", {File("/t/bb", 10), File("/t/a", 20), File("/t/ccc", 30)}},
    {"mtimes falling", {File("/t/ccc", 30), File("/t/bb", 20), File("/t/a", 10)}},
    {"mtimes in no order, before 1970 too",
     {File("/t/dd", 20), File("/t/e", -5), File("/t/ffff", 40), File("/t/ggg", 0)}},
    {"everything tied", {File("/t/x", 7), File("/t/y", 7), File("/t/z", 7)}},
    {"ties after the first",
     {File("/t/abc", 5), File("/t/d", 3), File("/t/e", 9), File("/t/f", 3), File("/t/g", 9)}},
    {"paths of equal length, not in byte order", {File("/t/b", 2), File("/t/a", 1)}},
    {"lengths in bytes, not characters", {File("/t/\xC3\xA9\xC3\xA9", 1), File("/t/abc", 2)}},
    {"one reference, listed last", {File("/t/a", 10), File("/t/b", 20), File("/ref/longer", 15, true)}},
    {"two references, the oldest second",
     {File("/t/a", 1), File("/ref/y", 5, true), File("/ref/x", 0, true), File("/t/b", 9)}},
    {"no files", {}},
};

constexpr std::nullopt_t kNone = std::nullopt;
} // namespace

TEST(KeepRuleTest, EachRuleKeepsItsFileInEachGroup)
{
    struct Row
    {
        const char* name;
        KeepRule rule;
        std::vector<std::optional<std::size_t>> kept;  // per group of kGroups
    };
    // With two references the answer is index 1 under each rule, the first one listed, even for
    // the oldest rule, where index 2 has the lower time. The reference rule keeps nothing in a
    // group without a reference.
    const std::vector<Row> rows = {
        {"reference", KeepRule::Reference, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, 2, 1, kNone}},
        {"first", KeepRule::First, {0, 0, 0, 0, 0, 0, 0, 2, 1, kNone}},
        {"oldest", KeepRule::Oldest, {0, 2, 1, 0, 1, 1, 0, 2, 1, kNone}},
        {"newest", KeepRule::Newest, {2, 0, 2, 0, 2, 0, 1, 2, 1, kNone}},
        {"shortest-path", KeepRule::ShortestPath, {1, 2, 1, 0, 1, 0, 1, 2, 1, kNone}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.kept.size(), kGroups.size());
        for (std::size_t g = 0; g < kGroups.size(); ++g)
        {
            // The pointers lead into kGroups, which outlives the call, and keep its order, so the
            // index returned fits the table.
            std::vector<const ReportedFile*> files;
            for (const ReportedFile& file : kGroups[g].files)
                files.push_back(&file);
            EXPECT_EQ(FileToKeep(row.rule, files), row.kept[g]) << kGroups[g].name;
        }
    }
}
