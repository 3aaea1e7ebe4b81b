// SPDX-License-Identifier: MIT
// Which marked files a clean-up of chosen files acts on, and which file each is
// checked against: only marked files, never a reference, a file in a trash or a file
// listed twice, and never a group's last file outside a trash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clean/CleanPlan.h"

namespace
{
// Only the second half of the id varies, so entries given the same inode carry equal ids under
// different paths, as "/t/a" and "/t/a-again" do with 1.
ReportedFile File(const std::string& path, std::uint64_t inode, bool reference = false)
{
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    file.key.id = {1, inode};
    return file;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "/trash/a" passes and "/t/trash/a" would not.
bool InTrash(const std::string& path) { return path.rfind("/trash/", 0) == 0; }

struct Row
{
    const char* name;
    std::vector<std::vector<ReportedFile>> groups;
    std::vector<bool> marked;  // one per file, group after group
    std::vector<std::pair<std::string, std::string>> copies;  // copy, kept
    std::vector<std::pair<std::string, std::string>> setAside;  // file, reason
    // Rows that leave this out expect 0.
    std::uint64_t groupsInTrash = 0;
};

std::vector<Row> Rows()
{
    // The flags run on across groups. With {false, true, true, false, true} over groups of two and
    // three files, the second flag marks "/t/b" and the third "/t/a-again". That one has the inode
    // of "/t/a", so it is set aside, and "/t/d" is checked against "/t/c", the first unmarked file
    // left in its group.
    return {
        {"marked copies keep the first unmarked file",
         {{File("/t/a", 1), File("/t/b", 2), File("/t/c", 3)}},
         {true, false, true},
         {{"/t/a", "/t/b"}, {"/t/c", "/t/b"}},
         {}},
        {"an unmarked reference is kept before an earlier unmarked file",
         {{File("/t/a", 1), File("/t/b", 2), File("/ref/c", 3, true)}},
         {false, true, false},
         {{"/t/b", "/ref/c"}},
         {}},
        {"nothing marked, nothing planned, nothing set aside",
         {{File("/t/a", 1), File("/trash/b", 2), File("/t/a2", 1)}},
         {false, false, false},
         {},
         {}},
        {"a marked reference is set aside",
         {{File("/ref/a", 1, true), File("/t/b", 2)}},
         {true, false},
         {},
         {{"/ref/a", kIsReference}}},
        {"a marked file in a trash is set aside, an unmarked one is never kept",
         {{File("/trash/a", 1), File("/t/b", 2), File("/t/c", 3)}, {File("/trash/d", 4), File("/t/e", 5)}},
         {true, false, true, false, true},
         {{"/t/c", "/t/b"}},
         {{"/trash/a", kInTrash}, {"/t/e", kNothingKept}},
         1},
        {"the same file listed again is set aside when marked and never kept",
         {{File("/t/a", 1), File("/t/b", 2)}, {File("/t/a-again", 1), File("/t/c", 3), File("/t/d", 4)}},
         {false, true, true, false, true},
         {{"/t/b", "/t/a"}, {"/t/d", "/t/c"}},
         {{"/t/a-again", kListedBefore}}},
        {"flags shorter than the files leave the rest unmarked",
         {{File("/t/a", 1), File("/t/b", 2)}, {File("/t/c", 3), File("/t/d", 4)}},
         {false, true},
         {{"/t/b", "/t/a"}},
         {}},
    };
}
} // namespace

TEST(MarkedPlanTest, ActsOnMarkedFilesOnlyAndKeepsAFileInEachGroup)
{
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(row.name);
        ResultGroups groups;
        for (const auto& files : row.groups)
            groups.push_back({files});
        const CleanPlan plan = PlanMarkedCleanUp(groups, row.marked, InTrash);
        std::vector<std::pair<std::string, std::string>> copies, setAside;
        for (const PlannedCopy& planned : plan.copies)
            copies.emplace_back(planned.copy->path, planned.kept->path);
        for (const SetAside& aside : plan.setAside)
            setAside.emplace_back(aside.file->path, aside.reason);
        // Comparing vectors also fixes the order: the plan must list its files in the order of the
        // groups and of the files in them, so "/t/a" comes before "/t/c".
        EXPECT_EQ(copies, row.copies);
        EXPECT_EQ(setAside, row.setAside);
        EXPECT_EQ(plan.groupsInTrash, row.groupsInTrash);
        // This must be 0 in the rows without any reference file too: a plan made from marks does
        // not count such groups.
        EXPECT_EQ(plan.groupsWithoutReference, 0u);
    }
}
