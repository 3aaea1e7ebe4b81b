// SPDX-License-Identifier: MIT
// The rules of a clean-up over one set of groups: what may be marked and why not, what
// each rule marks, which file a group keeps, what the marks free, the plan, and that
// no change ever leaves a group without a file to keep. The command line marks by a
// keep rule and the window by hand: both must come to the same plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/clean/CleanSelection.h"

namespace
{
using Kind = Problem::Kind;

ReportedFile File(const std::string& path, std::uint64_t inode, std::int64_t mtime = 0, bool reference = false)
{
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    file.key.id = {1, inode};
    file.key.size = 100;
    file.key.mtimeNs = mtime;
    return file;
}

ReportedFile Reference(const std::string& path, std::uint64_t inode, std::int64_t mtime = 0)
{
    return File(path, inode, mtime, true);
}

bool InTrash(const std::string& path) { return path.rfind("/trash/", 0) == 0; }

CleanSelection Over(const std::vector<std::vector<ReportedFile>>& files)
{
    auto groups = std::make_shared<ResultGroups>();
    for (const auto& group : files)
        groups->push_back({group});
    return CleanSelection(groups, InTrash);
}

std::size_t Index(const CleanSelection& selection, const std::string& path)
{
    for (std::size_t f = 0; f < selection.FileCount(); ++f)
        if (selection.File(f).path == path)
            return f;
    ADD_FAILURE() << path;
    return 0;
}

std::set<std::string> Marked(const CleanSelection& selection)
{
    std::set<std::string> marked;
    for (std::size_t f = 0; f < selection.FileCount(); ++f)
        if (selection.IsMarked(f))
            marked.insert(selection.File(f).path);
    return marked;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The plan as paths: (copy, kept) and (file, reason).
std::pair<Pairs, Pairs> AsPaths(const CleanSelection& selection, const CleanPlan& plan)
{
    Pairs copies, setAside;
    for (const PlannedCopy& planned : plan.copies)
        copies.emplace_back(selection.File(planned.copy).path, selection.File(planned.kept).path);
    for (const SetAside& aside : plan.setAside)
        setAside.emplace_back(selection.File(aside.file).path, aside.why.text);
    return {copies, setAside};
}

const std::vector<std::vector<ReportedFile>> kThreeGroups = {
    {File("/t/a", 1, 30), File("/t/bb", 2, 10), Reference("/ref/c", 3, 20)},
    {File("/t/x", 4, 5), File("/t/yy", 5, 5), File("/trash/z", 6, 1)},
    {File("/t/p/1", 7, 1), File("/t/q/22", 8, 2)},
};
} // namespace

// One table for both faces: the command line marks all but the file its keep rule
// picks; a person marks the same files by hand. Each row gives what may be marked, the
// plan and what it frees.
TEST(CleanSelectionTest, TheCommandLineAndTheWindowComeToOnePlan)
{
    struct Row
    {
        const char* name;
        std::vector<std::vector<ReportedFile>> groups;
        KeepRule rule;
        std::vector<std::pair<std::string, Kind>> unmarkable;  // every file not listed may be marked
        Pairs copies;                                          // copy, kept
        Pairs setAsideForEvery;  // what the command line's record says of the files it leaves
        std::uint64_t reclaimable;  // over all groups, before any mark
        std::uint64_t groupsInTrash;
        std::uint64_t keptNone;
    };
    const std::vector<Row> rows = {
        {"references are kept, the rule is not asked",
         {{File("/t/a", 1), Reference("/ref/b", 2), File("/t/c", 3)}},
         KeepRule::Reference,
         {{"/ref/b", Kind::NotAllowed}},
         {{"/t/a", "/ref/b"}, {"/t/c", "/ref/b"}},
         {},
         200,
         0,
         0},
        {"without a reference, the rule keeps none",
         {{File("/t/a", 1), File("/t/b", 2)}},
         KeepRule::Reference,
         {},
         {},
         {},
         100,
         0,
         1},
        {"first keeps the first listed",
         {{File("/t/a", 1), File("/t/b", 2), File("/t/c", 3)}},
         KeepRule::First,
         {},
         {{"/t/b", "/t/a"}, {"/t/c", "/t/a"}},
         {},
         200,
         0,
         0},
        {"newest keeps the newest, a tie to the first",
         {{File("/t/a", 1, 5), File("/t/b", 2, 9), File("/t/c", 3, 9)}},
         KeepRule::Newest,
         {},
         {{"/t/a", "/t/b"}, {"/t/c", "/t/b"}},
         {},
         200,
         0,
         0},
        {"a file in a trash is neither marked, kept nor counted as freed",
         {{File("/trash/a", 1), File("/t/b", 2), File("/t/c", 3)}},
         KeepRule::First,
         {{"/trash/a", Kind::InTrash}},
         {{"/t/c", "/t/b"}},
         {{"/trash/a", "lies in a trash folder"}},
         100,
         0,
         0},
        {"a group with one file outside a trash is left alone",
         {{File("/trash/a", 1), File("/t/b", 2)}},
         KeepRule::First,
         {{"/trash/a", Kind::InTrash}},
         {},
         {{"/trash/a", "lies in a trash folder"}},
         0,
         1,
         0},
        {"a file listed twice is neither marked, kept nor counted as freed",
         {{File("/t/a", 1), File("/t/b", 2), File("/t/a-again", 1), File("/t/c", 3)}},
         KeepRule::First,
         {{"/t/a-again", Kind::ListedTwice}},
         {{"/t/b", "/t/a"}, {"/t/c", "/t/a"}},
         {{"/t/a-again", "is the same file as one listed before"}},
         200,
         0,
         0},
        {"a file listed first in a trash is no first listing",
         {{File("/trash/a", 1), File("/t/a", 1), File("/t/b", 2)}},
         KeepRule::First,
         {{"/trash/a", Kind::InTrash}},
         {{"/t/b", "/t/a"}},
         {{"/trash/a", "lies in a trash folder"}},
         100,
         0,
         0},
        {"groups apart keep their own files",
         kThreeGroups,
         KeepRule::ShortestPath,
         {{"/ref/c", Kind::NotAllowed}, {"/trash/z", Kind::InTrash}},
         {{"/t/a", "/ref/c"}, {"/t/bb", "/ref/c"}, {"/t/yy", "/t/x"}, {"/t/q/22", "/t/p/1"}},
         {{"/trash/z", "lies in a trash folder"}},
         400,
         0,
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CleanSelection byRule = Over(row.groups);
        CleanSelection byHand = Over(row.groups);

        std::uint64_t reclaimable = 0;
        for (std::size_t g = 0; g < byRule.GroupCount(); ++g)
            reclaimable += byRule.Reclaimable(g);
        EXPECT_EQ(reclaimable, row.reclaimable);
        for (std::size_t f = 0; f < byRule.FileCount(); ++f)
        {
            const Trouble why = byRule.Unmarkable(f);
            const auto listed = std::find_if(row.unmarkable.begin(), row.unmarkable.end(),
                                             [&](const auto& u) { return u.first == byRule.File(f).path; });
            const std::optional<Kind> wanted =
                listed == row.unmarkable.end() ? std::nullopt : std::optional<Kind>(listed->second);
            EXPECT_EQ(why ? std::optional<Kind>(why->kind) : std::nullopt, wanted) << byRule.File(f).path;
        }

        const CleanSelection::RuleMarks marks = byRule.MarkAllBut(row.rule, {});
        EXPECT_EQ(marks.keptNone, row.keptNone);
        EXPECT_EQ(marks.leftAsTheyWere, 0u);
        for (const auto& [copy, kept] : row.copies)
            EXPECT_FALSE(byHand.SetMark(Index(byHand, copy), true)) << copy;

        const CleanPlan ruled = byRule.Plan(CleanSelection::Tell::Every);
        const CleanPlan marked = byHand.Plan(CleanSelection::Tell::Marked);
        EXPECT_EQ(AsPaths(byRule, ruled).first, row.copies);
        EXPECT_EQ(AsPaths(byHand, marked).first, row.copies);
        EXPECT_EQ(AsPaths(byRule, ruled).second, row.setAsideForEvery);
        EXPECT_EQ(AsPaths(byHand, marked).second, Pairs{});
        EXPECT_EQ(ruled.groupsInTrash, row.groupsInTrash);
        EXPECT_EQ(byRule.MarkedFiles(), row.copies.size());
        EXPECT_EQ(byHand.MarkedBytes(), 100 * row.copies.size());
        // What the marks free is what the groups could free, where the rule kept a file.
        if (row.keptNone == 0)
        {
            EXPECT_EQ(byRule.MarkedBytes(), row.reclaimable);
        }
    }
}

TEST(CleanSelectionTest, RulesMarkAllButTheFileEachGroupKeeps)
{
    struct Row
    {
        const char* name;
        std::function<std::size_t(CleanSelection&)> apply;  // gives the groups left as they were
        std::set<std::string> marked;
        std::size_t leftAsTheyWere;
    };
    const auto allBut = [](KeepRule rule, std::vector<std::size_t> groups = {}) {
        return [rule, groups](CleanSelection& s) { return s.MarkAllBut(rule, groups).leftAsTheyWere; };
    };
    const std::vector<Row> rows = {
        {"reference: only groups with one", allBut(KeepRule::Reference), {"/t/a", "/t/bb"}, 0},
        {"first, never the file in the trash", allBut(KeepRule::First), {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"oldest, a tie to the first listed", allBut(KeepRule::Oldest), {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"newest", allBut(KeepRule::Newest), {"/t/a", "/t/bb", "/t/yy", "/t/p/1"}, 0},
        {"shortest path", allBut(KeepRule::ShortestPath), {"/t/a", "/t/bb", "/t/yy", "/t/q/22"}, 0},
        {"selected groups only", allBut(KeepRule::Newest, {2}), {"/t/p/1"}, 0},
        {"all but a folder; a group with no file there and no reference stays",
         [](CleanSelection& s) { return s.MarkAllButIn("/t/q", {}); }, {"/t/a", "/t/bb", "/t/p/1"}, 1},
        {"a folder's name is not a prefix of another's",
         [](CleanSelection& s) { return s.MarkAllButIn("/t/p/1", {2}); }, {}, 1},
        {"invert after a rule",
         [](CleanSelection& s) {
             s.MarkAllBut(KeepRule::First, {});
             return s.Invert({});
         },
         {"/t/x", "/t/p/1"}, 0},
        {"invert of nothing would mark whole groups", [](CleanSelection& s) { return s.Invert({}); },
         {"/t/a", "/t/bb"}, 2},
        {"clear", [](CleanSelection& s) {
             s.MarkAllBut(KeepRule::First, {});
             s.Clear({0, 2});
             return std::size_t{0};
         },
         {"/t/yy"}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CleanSelection selection = Over(kThreeGroups);
        EXPECT_EQ(row.apply(selection), row.leftAsTheyWere);
        EXPECT_EQ(Marked(selection), row.marked);
        EXPECT_EQ(selection.MarkedFiles(), row.marked.size());
        EXPECT_EQ(selection.MarkedBytes(), 100 * row.marked.size());
    }
}

TEST(CleanSelectionTest, AMarkThatWouldLeaveNothingToKeepIsRefused)
{
    CleanSelection selection = Over(kThreeGroups);
    const auto mark = [&](const std::string& path) {
        const Trouble why = selection.SetMark(Index(selection, path), true);
        return why ? why->text : std::string();
    };
    EXPECT_EQ(mark("/ref/c"), "a file in a reference folder is always kept");
    EXPECT_EQ(mark("/trash/z"), "a file in a trash folder is never acted on");
    EXPECT_EQ(mark("/t/x"), "");
    // The file in the trash is no file to keep.
    EXPECT_EQ(mark("/t/yy"), "the last unmarked file of a group is kept");
    EXPECT_EQ(mark("/t/p/1"), "");
    EXPECT_EQ(mark("/t/q/22"), "the last unmarked file of a group is kept");
    EXPECT_EQ(mark("/t/a"), "");
    EXPECT_EQ(mark("/t/bb"), "");  // the reference stays
    EXPECT_EQ(Marked(selection), (std::set<std::string>{"/t/x", "/t/p/1", "/t/a", "/t/bb"}));
    // Taking a mark off is never refused, and lets the other file be marked.
    EXPECT_FALSE(selection.SetMark(Index(selection, "/t/p/1"), false));
    EXPECT_EQ(mark("/t/q/22"), "");
    EXPECT_EQ(selection.MarkedFiles(), 4u);
}

// A marked file's plan: it is a copy of its group's first unmarked reference, else its
// first unmarked file that may be kept.
TEST(CleanSelectionTest, MarkedFilesAreCopiesOfTheFileTheirGroupKeeps)
{
    struct Row
    {
        const char* name;
        std::vector<std::vector<ReportedFile>> groups;
        std::vector<std::string> marked;
        Pairs copies;  // copy, kept
    };
    const std::vector<Row> rows = {
        {"marked copies keep the first unmarked file",
         {{File("/t/a", 1), File("/t/b", 2), File("/t/c", 3)}},
         {"/t/a", "/t/c"},
         {{"/t/a", "/t/b"}, {"/t/c", "/t/b"}}},
        {"an unmarked reference is kept before an earlier unmarked file",
         {{File("/t/a", 1), File("/t/b", 2), Reference("/ref/c", 3)}},
         {"/t/b"},
         {{"/t/b", "/ref/c"}}},
        {"nothing marked, nothing planned",
         {{File("/t/a", 1), File("/trash/b", 2), File("/t/a2", 1)}},
         {},
         {}},
        {"the same file listed again is never kept",
         {{File("/t/a", 1), File("/t/b", 2)}, {File("/t/a-again", 1), File("/t/c", 3), File("/t/d", 4)}},
         {"/t/b", "/t/d"},
         {{"/t/b", "/t/a"}, {"/t/d", "/t/c"}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CleanSelection selection = Over(row.groups);
        for (const std::string& path : row.marked)
            EXPECT_FALSE(selection.SetMark(Index(selection, path), true)) << path;
        const CleanPlan plan = selection.Plan(CleanSelection::Tell::Marked);
        EXPECT_EQ(AsPaths(selection, plan).first, row.copies);
        EXPECT_EQ(AsPaths(selection, plan).second, Pairs{});
    }
}

TEST(CleanSelectionTest, AGroupsBoxShowsAndTogglesTheFilesThatMayGo)
{
    using Marks = CleanSelection::GroupMarks;
    CleanSelection selection = Over(kThreeGroups);
    EXPECT_EQ(selection.MarksOf(0), Marks::None);
    ASSERT_FALSE(selection.SetMark(Index(selection, "/t/bb"), true));
    EXPECT_EQ(selection.MarksOf(0), Marks::Some);
    // With a reference, every other file may go.
    ASSERT_FALSE(selection.ToggleGroup(0));
    EXPECT_EQ(selection.MarksOf(0), Marks::All);
    EXPECT_EQ(Marked(selection), (std::set<std::string>{"/t/a", "/t/bb"}));
    ASSERT_FALSE(selection.ToggleGroup(0));
    EXPECT_EQ(selection.MarksOf(0), Marks::None);
    // Without one, all but the first unmarked file; the file in a trash is no file to keep.
    ASSERT_FALSE(selection.ToggleGroup(1));
    EXPECT_EQ(selection.MarksOf(1), Marks::All);
    EXPECT_EQ(Marked(selection), std::set<std::string>{"/t/yy"});
    ASSERT_FALSE(selection.SetMark(Index(selection, "/t/yy"), false));
    ASSERT_FALSE(selection.SetMark(Index(selection, "/t/x"), true));
    EXPECT_EQ(selection.MarksOf(1), Marks::All);  // one may go, and it is marked
    ASSERT_FALSE(selection.ToggleGroup(1));
    EXPECT_EQ(Marked(selection), std::set<std::string>{});
}

TEST(CleanSelectionTest, WhatACleanUpDidTakesTheMarkOff)
{
    CleanSelection selection = Over(kThreeGroups);
    selection.MarkAllBut(KeepRule::First, {});
    EXPECT_EQ(selection.Reclaimable(0), 200u);
    EXPECT_EQ(selection.Reclaimable(1), 100u);  // the file in a trash is never acted on
    const std::size_t a = Index(selection, "/t/a");
    const std::size_t yy = Index(selection, "/t/yy");
    const std::size_t p1 = Index(selection, "/t/p/1");
    const std::size_t q22 = Index(selection, "/t/q/22");
    const Problem changed{Kind::Changed, "changed since the report"};
    selection.Record({{a, FileOutcome::Act::Trashed, Index(selection, "/ref/c"), std::nullopt},
                      {yy, FileOutcome::Act::LeftAlone, 0, changed},
                      {q22, FileOutcome::Act::Linked, p1, std::nullopt}});
    EXPECT_EQ(Marked(selection), std::set<std::string>{"/t/bb"});
    EXPECT_EQ(selection.ShownFiles(0), 2u);
    EXPECT_EQ(selection.Reclaimable(0), 100u);
    EXPECT_EQ(selection.Reclaimable(2), 0u);  // linked: nothing more to free
    ASSERT_NE(selection.ProblemOf(yy), nullptr);
    EXPECT_EQ(selection.ProblemOf(yy)->text, "changed since the report");
    EXPECT_EQ(selection.StateOf(q22), CleanSelection::State::Linked);
    EXPECT_EQ(selection.LinkedTo(q22), p1);
    // A file gone to the trash cannot be marked again, nor kept.
    const Trouble again = selection.SetMark(a, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, "the file is in the trash");
    EXPECT_FALSE(selection.SetMark(Index(selection, "/t/bb"), false));
    EXPECT_EQ(selection.MarkedFiles(), 0u);
}

// A copy that shares its storage with the file kept stays listed, frees nothing more
// and cannot be marked again.
TEST(CleanSelectionTest, ASharedCopyFreesNothingMore)
{
    CleanSelection selection = Over(kThreeGroups);
    selection.MarkAllBut(KeepRule::First, {});
    const std::size_t bb = Index(selection, "/t/bb");
    const std::size_t c = Index(selection, "/ref/c");
    selection.Record({{bb, FileOutcome::Act::Shared, c, std::nullopt}});
    EXPECT_EQ(selection.StateOf(bb), CleanSelection::State::Shared);
    EXPECT_EQ(selection.LinkedTo(bb), c);
    EXPECT_EQ(selection.ShownFiles(0), 3u);
    EXPECT_EQ(selection.Reclaimable(0), 100u);
    const Trouble again = selection.SetMark(bb, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, Kind::AlreadyShared);
}

// Paired by file system, a copy is a copy of the file kept on its own file system: an
// unmarked one there (a reference first), else the first marked copy there, set aside
// as kept. Paired by group, every copy is a copy of the group's file kept.
TEST(CleanSelectionTest, CopiesPairWithTheFileKeptOnTheirFileSystem)
{
    const auto on = [](ReportedFile file, std::uint64_t device) {
        file.key.id.device = device;
        return file;
    };
    CleanSelection selection = Over({{Reference("/ref/k", 1), on(File("/b/1", 2), 2), on(File("/b/2", 3), 2),
                                      on(File("/c/1", 4), 3), on(Reference("/c/ref", 5), 3), File("/a/1", 6)}});
    for (const char* path : {"/b/1", "/b/2", "/c/1", "/a/1"})
        ASSERT_FALSE(selection.SetMark(Index(selection, path), true));
    EXPECT_EQ(AsPaths(selection, selection.Plan(CleanSelection::Tell::Marked, CleanSelection::Pairing::FileSystem)),
              (std::pair<Pairs, Pairs>{{{"/b/2", "/b/1"}, {"/c/1", "/c/ref"}, {"/a/1", "/ref/k"}},
                                       {{"/b/1", "kept on its file system, for the copies there"}}}));
    EXPECT_EQ(AsPaths(selection, selection.Plan(CleanSelection::Tell::Marked)),
              (std::pair<Pairs, Pairs>{{{"/b/1", "/ref/k"}, {"/b/2", "/ref/k"}, {"/c/1", "/ref/k"}, {"/a/1", "/ref/k"}},
                                       {}}));
}

// The same search run again: a mark stays on a file only while its device, inode, size
// and modification time are as they were, wherever the groups now list it.
TEST(CleanSelectionTest, MarksStayOnlyOnFilesWhoseKeyIsUnchanged)
{
    CleanSelection before = Over({{File("/d/a", 1), File("/d/b", 2), File("/d/c", 3)}, {File("/d/x", 4), File("/d/y", 5)}});
    ASSERT_FALSE(before.SetMark(Index(before, "/d/b"), true));
    ASSERT_FALSE(before.SetMark(Index(before, "/d/c"), true));
    ASSERT_FALSE(before.SetMark(Index(before, "/d/y"), true));

    // b is unchanged under a new name and in another group's order; c was written
    // since (a new modification time); y's group is gone; z is new.
    ReportedFile renamed = File("/d/b-renamed", 2);
    CleanSelection after = Over({{File("/d/z", 6), renamed, File("/d/a", 1), File("/d/c", 3, 99)}});
    EXPECT_EQ(after.KeepMarksOf(before), 1u);
    EXPECT_EQ(Marked(after), std::set<std::string>{"/d/b-renamed"});

    // Of two files marked in a group of three, now a pair, one stays marked: the group
    // keeps the other.
    CleanSelection allMarked = Over({{File("/d/a", 1), File("/d/b", 2), File("/d/c", 3)}});
    ASSERT_FALSE(allMarked.SetMark(0, true));
    ASSERT_FALSE(allMarked.SetMark(1, true));
    CleanSelection fewer = Over({{File("/d/a", 1), File("/d/b", 2)}});
    EXPECT_EQ(fewer.KeepMarksOf(allMarked), 1u);
    EXPECT_EQ(fewer.MarkedFiles(), 1u);
}

// A result saved after clean-ups: what was trashed is gone, a linked copy is another
// name of the file it is linked to, and a group down to one file is gone.
TEST(CleanSelectionTest, TheGroupsAsTheyStandAfterCleanUps)
{
    CleanSelection selection = Over({{File("/d/a", 1), File("/d/b", 2), File("/d/c", 3)},
                                     {File("/d/x", 4), File("/d/y", 5)},
                                     {File("/d/p", 6), File("/d/q", 7)}});
    const std::size_t a = Index(selection, "/d/a"), b = Index(selection, "/d/b");
    const std::size_t x = Index(selection, "/d/x"), y = Index(selection, "/d/y");
    selection.Record({{b, FileOutcome::Act::Linked, a, std::nullopt}, {y, FileOutcome::Act::Trashed, x, std::nullopt}});
    const ResultGroups groups = selection.GroupsAsTheyStand();
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[0].files[0].path, "/d/a");
    EXPECT_EQ(groups[0].files[0].otherNames, std::vector<std::string>{"/d/b"});
    EXPECT_EQ(groups[0].files[1].path, "/d/c");
    ASSERT_EQ(groups[1].files.size(), 2u);
    EXPECT_EQ(groups[1].files[0].path, "/d/p");
}
