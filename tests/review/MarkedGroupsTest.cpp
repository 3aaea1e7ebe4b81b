// SPDX-License-Identifier: MIT
// The marks of the review over one set of groups: what each rule marks, what a mark
// refuses, and that no change ever leaves a group without a file to keep.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/review/MarkedGroups.h"

namespace
{
// Runs the marks of a review over a small fixture of three groups and compares the paths marked
// afterwards with the expected ones. Files are looked up by path, since the marks themselves work
// on file indexes. The first test starts each rule from a fresh fixture; the other two build up
// state on one object, so the order of their calls matters.
ReportedFile File(const std::string& path, std::int64_t mtime, bool reference = false)
{
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    // One size for all files, so the marked bytes are 100 times the number of marked files.
    file.key.size = 100;
    file.key.mtimeNs = mtime;
    return file;
}

const char kTrash[] = "/home/u/.local/share/Trash/files/z";

// Eight files: a group with a reference, a group with a tie in time and a file in the trash, and a
// plain pair. The predicate decides what counts as trash, here the exact path kTrash.
MarkedGroups Groups()
{
    auto groups = std::make_shared<ResultGroups>(ResultGroups{
        {{File("/t/a", 30), File("/t/bb", 10), File("/ref/c", 20, true)}},
        {{File("/t/x", 5), File("/t/yy", 5), File(kTrash, 1)}},
        {{File("/t/p/1", 1), File("/t/q/22", 2)}},
    });
    return MarkedGroups(groups, [](const std::string& path) { return path == kTrash; });
}

std::set<std::string> Marked(const MarkedGroups& marks)
{
    std::set<std::string> marked;
    for (std::size_t f = 0; f < marks.FileCount(); ++f)
        if (marks.IsMarked(f))
            marked.insert(marks.File(f).path);
    return marked;
}

std::size_t Index(const MarkedGroups& marks, const std::string& path)
{
    for (std::size_t f = 0; f < marks.FileCount(); ++f)
        if (marks.File(f).path == path)
            return f;
    // Not fatal: the test is marked as failed and goes on with file 0.
    ADD_FAILURE() << path;
    return 0;
}
} // namespace

TEST(MarkedGroupsTest, RulesMarkAllButTheFileEachGroupKeeps)
{
    struct Row
    {
        const char* name;
        std::function<std::size_t(MarkedGroups&)> apply;  // gives the groups left as they were
        std::set<std::string> marked;
        std::size_t leftAsTheyWere;
    };
    // An empty list of groups means all of them, {2} the last one alone. With Oldest, group 0
    // keeps /ref/c (20) although /t/bb (10) is older: a reference outranks the rule.
    const std::vector<Row> rows = {
        {"reference: only groups with one", [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::Reference, {}); },
         {"/t/a", "/t/bb"}, 0},
        {"first, never the file in the trash",
         [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::First, {}); }, {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"oldest, a tie to the first listed",
         [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::Oldest, {}); }, {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"newest", [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::Newest, {}); },
         {"/t/a", "/t/bb", "/t/yy", "/t/p/1"}, 0},
        {"shortest path", [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::ShortestPath, {}); },
         {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"selected groups only", [](MarkedGroups& m) { return m.MarkAllBut(KeepRule::Newest, {2}); }, {"/t/p/1"}, 0},
        {"all but a folder; a group with no file there and no reference stays",
         [](MarkedGroups& m) { return m.MarkAllButIn("/t/q", {}); }, {"/t/a", "/t/bb", "/t/p/1"}, 1},
        {"a folder's name is not a prefix of another's",
         [](MarkedGroups& m) { return m.MarkAllButIn("/t/p/1", {2}); }, {}, 1},
        {"invert after a rule",
         [](MarkedGroups& m) {
             m.MarkAllBut(KeepRule::First, {});
             // First kept /t/x and /t/p/1, so these become the marked ones. Group 0 ends with no
             // mark, as its reference cannot take one.
             return m.Invert({});
         },
         {"/t/x", "/t/p/1"}, 0},
        {"invert of nothing would mark whole groups",
         [](MarkedGroups& m) { return m.Invert({}); }, {"/t/a", "/t/bb"}, 2},
        {"clear", [](MarkedGroups& m) {
             m.MarkAllBut(KeepRule::First, {});
             m.Clear({0, 2});
             // Fills the table's count; what Clear did shows in the marks, where only group 1's
             // /t/yy is left.
             return std::size_t{0};
         },
         {"/t/yy"}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh set for each row, so no row starts with another's marks.
        MarkedGroups marks = Groups();
        EXPECT_EQ(row.apply(marks), row.leftAsTheyWere);
        EXPECT_EQ(Marked(marks), row.marked);
        EXPECT_EQ(marks.MarkedFiles(), row.marked.size());
        EXPECT_EQ(marks.MarkedBytes(), 100 * row.marked.size());
    }
}

TEST(MarkedGroupsTest, AMarkThatWouldLeaveNothingToKeepIsRefused)
{
    MarkedGroups marks = Groups();
    // Gives the reason of a refusal, empty when the mark was taken. Marks add up from one call to
    // the next.
    const auto mark = [&](const std::string& path) { return marks.SetMark(Index(marks, path), true); };
    EXPECT_EQ(mark("/ref/c"), "a file in a reference folder is always kept");
    EXPECT_EQ(mark(kTrash), "a file in a trash folder is never acted on");
    EXPECT_EQ(mark("/t/x"), "");
    // The file in the trash is no file to keep.
    EXPECT_EQ(mark("/t/yy"), "the last unmarked file of a group is kept");
    EXPECT_EQ(mark("/t/p/1"), "");
    // /t/p/1 is marked by now, which makes this the last one of its group.
    EXPECT_EQ(mark("/t/q/22"), "the last unmarked file of a group is kept");
    EXPECT_EQ(mark("/t/a"), "");
    EXPECT_EQ(mark("/t/bb"), "");  // the reference stays
    EXPECT_EQ(Marked(marks), (std::set<std::string>{"/t/x", "/t/p/1", "/t/a", "/t/bb"}));
    // Taking a mark off is never refused, and lets the other file be marked.
    EXPECT_EQ(marks.SetMark(Index(marks, "/t/p/1"), false), "");
    EXPECT_EQ(mark("/t/q/22"), "");
    // One mark came off and one went on, so the count is still four.
    EXPECT_EQ(marks.MarkedFiles(), 4u);
}

TEST(MarkedGroupsTest, WhatACleanUpDidTakesTheMarkOff)
{
    MarkedGroups marks = Groups();
    marks.MarkAllBut(KeepRule::First, {});
    // Three files of 100 bytes, one of them kept.
    EXPECT_EQ(marks.Reclaimable(0), 200u);
    EXPECT_EQ(marks.Reclaimable(1), 200u);  // the file in a trash is a copy too
    ASSERT_TRUE(marks.Record("/t/a", MarkedGroups::State::Trashed));
    ASSERT_TRUE(marks.Record("/t/yy", MarkedGroups::State::LeftAlone, "has changed since the search"));
    ASSERT_TRUE(marks.Record("/t/q/22", MarkedGroups::State::Linked, "/t/p/1"));
    EXPECT_FALSE(marks.Record("/t/none", MarkedGroups::State::Trashed));
    // The rule had marked /t/a, /t/bb, /t/yy and /t/q/22. Record takes the mark off for each of
    // the three outcomes, even for a file left alone.
    EXPECT_EQ(Marked(marks), std::set<std::string>{"/t/bb"});
    EXPECT_EQ(marks.ShownFiles(0), 2u);
    EXPECT_EQ(marks.Reclaimable(0), 100u);
    EXPECT_EQ(marks.Note(Index(marks, "/t/yy")), "has changed since the search");
    EXPECT_EQ(marks.StateOf(Index(marks, "/t/q/22")), MarkedGroups::State::Linked);
    // A file gone to the trash cannot be marked again, nor counted as a file to keep.
    EXPECT_EQ(marks.SetMark(Index(marks, "/t/a"), true), "the file is in the trash");
    EXPECT_EQ(marks.SetMark(Index(marks, "/t/bb"), false), "");
    // One flag for each of the 3 + 3 + 2 files; files that left the tree still have theirs.
    EXPECT_EQ(marks.Flags(), std::vector<bool>(8, false));
}
