// SPDX-License-Identifier: MIT
// The review's tree model as the control asks it, without a window: the order of the
// groups, the filter, the toggles, the changes it tells the control of, and what a
// clean-up leaves in the tree.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/review/ReviewModel.h"

namespace
{
// Drives the review's tree model directly, playing the control's part: it reads rows and values,
// sets check boxes and listens for changes. The fixture builds a selection of three groups and a
// model on top of it; marks set through the model are then read back from the selection, as both
// work on the same state. Rows are compared as flat lists of group numbers and file paths, so one
// comparison covers order, filter and collapsed groups alike.
ReportedFile File(const std::string& path, std::uint64_t size, bool reference = false)
{
    // Counts on across all tests of the run, so no two files share an id.
    static std::uint64_t inode = 0;
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    file.key.size = size;
    file.key.id = {1, ++inode};
    return file;
}

// Packs a check state the way the mark column carries it, as a check box with text and icon, both
// empty here. SetValue gets what the control would send after a click.
wxVariant Mark(wxCheckBoxState state)
{
    wxVariant value;
    value << wxDataViewCheckIconText(wxString(), wxNullIcon, state);
    return value;
}

// Records the rows and columns the model says changed.
class ChangeRecorder : public wxDataViewModelNotifier
{
public:
    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return true; }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return true; }
    // A change of a whole row is noted under kColumnCount in place of a column, so it cannot pass
    // for a change of the mark alone.
    bool ItemChanged(const wxDataViewItem& item) override { return ValueChanged(item, ReviewModel::kColumnCount); }
    bool ValueChanged(const wxDataViewItem& item, unsigned int col) override
    {
        // Repeats are kept, in the order they were told.
        changed.emplace_back(item, col);
        return true;
    }
    bool Cleared() override { return true; }
    void Resort() override {}
    std::vector<std::pair<wxDataViewItem, unsigned>> changed;
};

// Group numbers in the tests are positions in this list, not in the tree: group 1 frees the most
// and is shown first. The predicate says no to each path, so no file here counts as lying in the
// trash.
class ReviewModelTest : public testing::Test
{
protected:
    ReviewModelTest()
        : m_selection(std::make_shared<ResultGroups>(ResultGroups{
                      {{File("/a/small1", 10), File("/a/small2", 10), File("/a/small3", 10)}},  // frees 20
                      {{File("/a/Big1", 1000), File("/b/big2", 1000)}},                         // frees 1000
                      {{File("/ref/m", 50, true), File("/c/m", 50), File("/d/m", 50)}},        // frees 100
                  }),
                  [](const std::string&) { return false; }),
          m_model(new ReviewModel(m_selection))
    {
    }

    wxCheckBoxState ShownMark(const wxDataViewItem& item) const
    {
        wxVariant value;
        m_model->GetValue(value, item, ReviewModel::kMark);
        wxDataViewCheckIconText mark;
        // The reverse of Mark(): unpacks the check state from the variant.
        mark << value;
        return mark.GetCheckedState();
    }

    // The rows as the control gets them: each group's row, then its files' rows.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (unsigned row = 0; row < m_model->GetCount(); ++row)
        {
            const wxDataViewItem item = m_model->GetItem(row);
            // A group's number for a group row, a file's index for a file row; the same number can
            // mean either, so IsGroup must be asked first.
            const std::size_t index = m_model->IndexOf(item);
            rows.push_back(m_model->IsGroup(item) ? "group " + std::to_string(index) : m_selection.File(index).path);
        }
        return rows;
    }
    std::vector<std::size_t> Groups() const { return m_model->ShownGroups(); }
    wxString Text(const wxDataViewItem& item, unsigned col) const
    {
        wxVariant value;
        m_model->GetValue(value, item, col);
        return value.GetString();
    }

    // Declared before m_model, which is built from it: members are made in this order and
    // destroyed in reverse, so the selection outlives the fixture's hold on the model.
    CleanSelection m_selection;
    // Takes over the reference that new gives and releases it at the end; the model is
    // reference-counted and must not be deleted by hand.
    wxObjectDataPtr<ReviewModel> m_model;
};
} // namespace

// With one file kept in each group, 1000, 100 and 20 bytes can be freed, hence the order 1, 2, 0.
TEST_F(ReviewModelTest, GroupsComeLargestReclaimableFirstAndTheFilterNarrowsThem)
{
    EXPECT_EQ(Rows(), (std::vector<std::string>{"group 1", "/a/Big1", "/b/big2", "group 2", "/ref/m", "/c/m", "/d/m",
                                                 "group 0", "/a/small1", "/a/small2", "/a/small3"}));
    EXPECT_EQ(Text(m_model->GroupItem(1), ReviewModel::kReclaimable), "1.0 kB");
    // The reference is counted along with the two others.
    EXPECT_EQ(Text(m_model->GroupItem(2), ReviewModel::kFiles), "3");

    // Case does not matter, and one matching path is enough to show the whole group: "/a/" finds
    // group 1 by /a/Big1 alone. The empty text comes last so that all groups are shown again for
    // the step after the loop.
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> filters = {
        {"BIG", {1}}, {"/a/", {1, 0}}, {"/d/m", {2}}, {"none such", {}}, {"", {1, 2, 0}}};
    for (const auto& [text, groups] : filters)
    {
        m_model->SetFilter(text);
        EXPECT_EQ(Groups(), groups) << text;
    }

    // A collapsed group keeps its row and hides its files'.
    m_model->SetExpanded(2, false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"group 1", "/a/Big1", "/b/big2", "group 2", "group 0", "/a/small1",
                                                 "/a/small2", "/a/small3"}));
    // A file without a row has no valid item.
    EXPECT_FALSE(m_model->FileItem(m_selection.FirstFile(2)).IsOk());
}

TEST_F(ReviewModelTest, TogglesMarkFilesAndARefusalSaysWhy)
{
    const wxDataViewItem big1 = m_model->FileItem(m_selection.FirstFile(1));
    const wxDataViewItem big2 = m_model->FileItem(m_selection.FirstFile(1) + 1);
    const wxDataViewItem reference = m_model->FileItem(m_selection.FirstFile(2));
    EXPECT_FALSE(m_model->IsEnabled(reference, ReviewModel::kMark));
    // Two layers: no value means the handler was not called, a value holding no trouble means the
    // mark was taken.
    std::optional<Trouble> heard;
    m_model->OnBoxClicked([&](const Trouble& refusal) { heard = refusal; });

    EXPECT_TRUE(m_model->SetValue(Mark(wxCHK_CHECKED), big1, ReviewModel::kMark));
    ASSERT_TRUE(heard);
    EXPECT_FALSE(*heard);
    // True even though the mark is refused; the refusal reaches the caller through the handler
    // alone.
    EXPECT_TRUE(m_model->SetValue(Mark(wxCHK_CHECKED), big2, ReviewModel::kMark));
    ASSERT_TRUE(heard && *heard);
    EXPECT_EQ((*heard)->text, "the last unmarked file of a group is kept");
    EXPECT_EQ(ShownMark(big2), wxCHK_UNCHECKED);
    // Only /a/Big1 is marked.
    EXPECT_EQ(m_selection.MarkedBytes(), 1000u);
}

// Group 2 has a reference and two files that can be marked. One mark of the two shows as
// undetermined, both as checked: the reference, which is never marked, does not hold the box back.
TEST_F(ReviewModelTest, AGroupsBoxShowsItsFilesMarksAndTogglesThemAll)
{
    const wxDataViewItem group = m_model->GroupItem(2);
    EXPECT_EQ(ShownMark(group), wxCHK_UNCHECKED);
    EXPECT_TRUE(m_model->SetValue(Mark(wxCHK_CHECKED), m_model->FileItem(m_selection.FirstFile(2) + 1),
                                  ReviewModel::kMark));
    EXPECT_EQ(ShownMark(group), wxCHK_UNDETERMINED);
    // From undetermined, a check marks what is still unmarked and keeps the mark already there.
    EXPECT_TRUE(m_model->SetValue(Mark(wxCHK_CHECKED), group, ReviewModel::kMark));
    EXPECT_EQ(ShownMark(group), wxCHK_CHECKED);
    EXPECT_EQ(m_selection.MarkedFiles(), 2u);
    EXPECT_TRUE(m_model->SetValue(Mark(wxCHK_UNCHECKED), group, ReviewModel::kMark));
    EXPECT_EQ(ShownMark(group), wxCHK_UNCHECKED);
    EXPECT_EQ(m_selection.MarkedFiles(), 0u);
}

// Every mark a rule changes reaches the control as a change of that row's mark, and of
// its group's: the control draws only what it is told of.
TEST_F(ReviewModelTest, ARuleTellsTheControlOfEveryMarkItChanged)
{
    ChangeRecorder* recorder = new ChangeRecorder;  // the model owns its notifiers
    m_model->AddNotifier(recorder);
    m_model->MarkAllBut(KeepRule::First, {});
    // A set, so a group told of once for each of its files counts once.
    std::set<std::pair<std::string, unsigned>> told;
    for (const auto& [item, col] : recorder->changed)
        told.emplace(m_model->IsGroup(item) ? "group " + std::to_string(m_model->IndexOf(item))
                                            : m_selection.File(m_model->IndexOf(item)).path,
                     col);
    const unsigned mark = ReviewModel::kMark;
    // The files kept, /a/small1, /a/Big1 and /ref/m, must not appear: a row told of without need
    // fails the test too.
    EXPECT_EQ(told, (std::set<std::pair<std::string, unsigned>>{{"group 0", mark},
                                                               {"/a/small2", mark},
                                                               {"/a/small3", mark},
                                                               {"group 1", mark},
                                                               {"/b/big2", mark},
                                                               {"group 2", mark},
                                                               {"/c/m", mark},
                                                               {"/d/m", mark}}));
    // The same rule again changes no mark, so there is nothing to tell.
    recorder->changed.clear();
    m_model->MarkAllBut(KeepRule::First, {});
    EXPECT_TRUE(recorder->changed.empty());
}

TEST_F(ReviewModelTest, TrashedFilesLeaveTheTreeAndResolvedGroupsLeaveTheList)
{
    m_model->MarkAllBut(KeepRule::First, {});
    const std::size_t big2 = m_selection.FirstFile(1) + 1;
    const std::size_t ref = m_selection.FirstFile(2);
    const std::size_t linked = ref + 1;
    const std::size_t changed = ref + 2;
    // Each outcome names the file, what was done to it, the file kept in its place and the
    // problem, if there was one.
    const std::size_t resolved = m_model->Record(
        {{big2, FileOutcome::Act::Trashed, big2 - 1, std::nullopt},
         {linked, FileOutcome::Act::Linked, ref, std::nullopt},
         {changed, FileOutcome::Act::LeftAlone, ref, Problem{Problem::Kind::Changed, "changed since the report"}}});
    // Group 1 is down to /a/Big1 and so resolved. Group 2 stays, as a linked file and one left
    // alone both keep their rows.
    EXPECT_EQ(resolved, 1u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"group 2", "/ref/m", "/c/m", "/d/m", "group 0", "/a/small1",
                                                 "/a/small2", "/a/small3"}));
    EXPECT_EQ(Text(m_model->FileItem(linked), ReviewModel::kOutcome), "linked to /ref/m");
    EXPECT_EQ(Text(m_model->FileItem(changed), ReviewModel::kOutcome), "left alone: changed since the report");
    // The indent sets a file's row off from its group's.
    EXPECT_EQ(Text(m_model->FileItem(changed), ReviewModel::kName), "    m");
    EXPECT_EQ(Text(m_model->FileItem(changed), ReviewModel::kFolder), "/d");
    // A filter cannot bring a resolved group back.
    m_model->SetFilter("big");
    // /a/Big1 still exists and would match the text, but its group is resolved.
    EXPECT_EQ(Groups(), std::vector<std::size_t>{});
}

TEST_F(ReviewModelTest, ColumnsSortByTheirValuesNotTheirTexts)
{
    // "1.0 kB" comes before "30 B" as a text; as a size it comes after.
    struct Row
    {
        ReviewModel::Column column;
        bool ascending;
        std::vector<std::string> rows;
    };
    // All rows run on one model, so each sort must replace the one before: after kName has put
    // group 0 first, kFolder expects 1, 2, 0 again. Ties between groups go to the larger
    // reclaimable size: by number of files, groups 2 and 0 both have 3, and 100 bytes come before
    // 20. Files that tie keep their listed order even when descending, as the three named "m" do.
    const std::vector<Row> rows = {
        {ReviewModel::kSize, true, {"group 0", "/a/small1", "/a/small2", "/a/small3", "group 2", "/ref/m", "/c/m",
                                    "/d/m", "group 1", "/a/Big1", "/b/big2"}},
        {ReviewModel::kFiles, false, {"group 2", "/ref/m", "/c/m", "/d/m", "group 0", "/a/small1", "/a/small2",
                                      "/a/small3", "group 1", "/a/Big1", "/b/big2"}},
        // The name orders the groups by their first file's, and the files within each.
        {ReviewModel::kName, false, {"group 0", "/a/small3", "/a/small2", "/a/small1", "group 2", "/ref/m", "/c/m",
                                     "/d/m", "group 1", "/b/big2", "/a/Big1"}},
        // The folder orders the files within each group; the groups stay.
        {ReviewModel::kFolder, true, {"group 1", "/a/Big1", "/b/big2", "group 2", "/c/m", "/d/m", "/ref/m",
                                      "group 0", "/a/small1", "/a/small2", "/a/small3"}},
        // A file column orders the files within each group; the groups stay.
        {ReviewModel::kModified, true, {"group 1", "/a/Big1", "/b/big2", "group 2", "/ref/m", "/c/m", "/d/m",
                                        "group 0", "/a/small1", "/a/small2", "/a/small3"}},
    };
    for (const Row& row : rows)
    {
        m_model->SortBy(row.column, row.ascending);
        // Prints the column, as the rows have no name to trace.
        EXPECT_EQ(Rows(), row.rows) << row.column;
    }
}
