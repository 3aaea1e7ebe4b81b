// SPDX-License-Identifier: MIT
// The review's tree model as the control asks it, without a window: the order of the
// groups, the filter, the toggles and what a clean-up leaves in the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/review/ReviewModel.h"

namespace
{
ReportedFile File(const std::string& path, std::uint64_t size, bool reference = false)
{
    ReportedFile file;
    file.path = path;
    file.reference = reference;
    file.key.size = size;
    return file;
}

class ReviewModelTest : public testing::Test
{
protected:
    ReviewModelTest()
        : m_marks(std::make_shared<ResultGroups>(ResultGroups{
                      {{File("/a/small1", 10), File("/a/small2", 10), File("/a/small3", 10)}},  // frees 20
                      {{File("/a/Big1", 1000), File("/b/big2", 1000)}},                         // frees 1000
                      {{File("/ref/m", 50, true), File("/c/m", 50), File("/d/m", 50)}},        // frees 100
                  }),
                  [](const std::string&) { return false; }),
          m_model(new ReviewModel(m_marks))
    {
    }

    // The rows as the control gets them: each group's row, then its files' rows.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (unsigned row = 0; row < m_model->GetCount(); ++row)
        {
            const wxDataViewItem item = m_model->GetItem(row);
            const std::size_t index = m_model->IndexOf(item);
            rows.push_back(m_model->IsGroup(item) ? "group " + std::to_string(index) : m_marks.File(index).path);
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

    MarkedGroups m_marks;
    wxObjectDataPtr<ReviewModel> m_model;
};
} // namespace

TEST_F(ReviewModelTest, GroupsComeLargestReclaimableFirstAndTheFilterNarrowsThem)
{
    EXPECT_EQ(Rows(), (std::vector<std::string>{"group 1", "/a/Big1", "/b/big2", "group 2", "/ref/m", "/c/m", "/d/m",
                                                 "group 0", "/a/small1", "/a/small2", "/a/small3"}));
    EXPECT_EQ(Text(m_model->GroupItem(1), ReviewModel::kReclaimable), "1.0 kB");
    EXPECT_EQ(Text(m_model->GroupItem(2), ReviewModel::kFiles), "3");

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
    EXPECT_FALSE(m_model->FileItem(m_marks.FirstFile(2)).IsOk());
}

TEST_F(ReviewModelTest, TogglesMarkFilesAndARefusalSaysWhy)
{
    const wxDataViewItem big1 = m_model->FileItem(m_marks.FirstFile(1));
    const wxDataViewItem big2 = m_model->FileItem(m_marks.FirstFile(1) + 1);
    const wxDataViewItem reference = m_model->FileItem(m_marks.FirstFile(2));
    EXPECT_FALSE(m_model->HasValue(m_model->GroupItem(1), ReviewModel::kMark));
    EXPECT_FALSE(m_model->IsEnabled(reference, ReviewModel::kMark));

    EXPECT_TRUE(m_model->SetValue(true, big1, ReviewModel::kMark));
    EXPECT_EQ(m_model->LastRefusal(), "");
    EXPECT_TRUE(m_model->SetValue(true, big2, ReviewModel::kMark));
    EXPECT_EQ(m_model->LastRefusal(), "the last unmarked file of a group is kept");
    wxVariant value;
    m_model->GetValue(value, big2, ReviewModel::kMark);
    EXPECT_FALSE(value.GetBool());
    EXPECT_EQ(m_marks.MarkedBytes(), 1000u);
}

TEST_F(ReviewModelTest, TrashedFilesLeaveTheTreeAndOthersShowWhatHappened)
{
    m_marks.MarkAllBut(KeepRule::First, {});
    m_marks.Record("/b/big2", MarkedGroups::State::Trashed);
    m_marks.Record("/c/m", MarkedGroups::State::Linked, "/ref/m");
    m_marks.Record("/d/m", MarkedGroups::State::LeftAlone, "has changed since the search");
    m_model->StatesChanged();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"group 1", "/a/Big1", "group 2", "/ref/m", "/c/m", "/d/m", "group 0",
                                                 "/a/small1", "/a/small2", "/a/small3"}));
    EXPECT_EQ(Text(m_model->GroupItem(1), ReviewModel::kFiles), "1");
    EXPECT_EQ(Text(m_model->FileItem(m_marks.FirstFile(2) + 1), ReviewModel::kNote), "linked to /ref/m");
    EXPECT_EQ(Text(m_model->FileItem(m_marks.FirstFile(2) + 2), ReviewModel::kNote),
              "has changed since the search");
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
    const std::vector<Row> rows = {
        {ReviewModel::kSize, true, {"group 0", "/a/small1", "/a/small2", "/a/small3", "group 2", "/ref/m", "/c/m",
                                    "/d/m", "group 1", "/a/Big1", "/b/big2"}},
        {ReviewModel::kFiles, false, {"group 2", "/ref/m", "/c/m", "/d/m", "group 0", "/a/small1", "/a/small2",
                                      "/a/small3", "group 1", "/a/Big1", "/b/big2"}},
        // The name orders the groups by their first file, and the files within each.
        {ReviewModel::kPath, false, {"group 2", "/ref/m", "/d/m", "/c/m", "group 0", "/a/small3", "/a/small2",
                                     "/a/small1", "group 1", "/b/big2", "/a/Big1"}},
        // A file column orders the files within each group; the groups stay.
        {ReviewModel::kModified, true, {"group 1", "/a/Big1", "/b/big2", "group 2", "/ref/m", "/c/m", "/d/m",
                                        "group 0", "/a/small1", "/a/small2", "/a/small3"}},
    };
    for (const Row& row : rows)
    {
        m_model->SortBy(row.column, row.ascending);
        EXPECT_EQ(Rows(), row.rows) << row.column;
    }
}
