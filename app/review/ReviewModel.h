// SPDX-License-Identifier: MIT
// The review's groups and files as rows for wxDataViewCtrl: a virtual list that the
// control asks for the rows it draws, so that a hundred thousand files cost what the
// visible rows cost. Each group is a row of its own followed by the rows of its files
// (unless it is collapsed), which the window draws as a two-level tree. A list rather
// than a tree model: GTK's tree store steps through a level's siblings by searching
// for each one, which takes seconds at this size, while a list row is its index.
//
// Each row holds a number: a group is (index << 1) | 1, a file (index + 1) << 1. The
// model shows the groups whose files match the filter and that still have two files,
// largest reclaimable first until a column is chosen to sort by.
//
// The model is the only one that changes the marks: the window asks it, and it tells
// the control of every row whose mark changed, so that no row shows an old one. The
// control's toggles reach it through the value setter, which takes every toggle; a
// refused mark stays off, and OnBoxClicked hears why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dataview.h>

#include "engine/clean/CleanSelection.h"

class ReviewModel : public wxDataViewVirtualListModel
{
public:
    enum Column : unsigned
    {
        kMark,
        kName,    // a group's name, and each file's
        kFolder,  // each file's folder
        kSize,
        kFiles,
        kReclaimable,
        kModified,
        kReference,
        kOutcome,  // what a clean-up did: linked to KEPT, left alone: WHY
        kColumnCount,
    };

    explicit ReviewModel(CleanSelection& selection);

    const CleanSelection& Selection() const { return m_selection; }
    // The groups shown, in the order shown.
    const std::vector<std::size_t>& ShownGroups() const { return m_shown; }

    static bool IsGroupNumber(std::uintptr_t number) { return number & 1; }
    static std::size_t IndexOfNumber(std::uintptr_t number) { return IsGroupNumber(number) ? number >> 1 : (number >> 1) - 1; }
    std::uintptr_t NumberOfItem(const wxDataViewItem& item) const { return NumberOf(item); }
    bool IsGroup(const wxDataViewItem& item) const { return IsGroupNumber(NumberOf(item)); }
    // The group's or the file's index, as CleanSelection numbers them.
    std::size_t IndexOf(const wxDataViewItem& item) const { return IndexOfNumber(NumberOf(item)); }
    // The row of a group or file shown; an invalid item when it is not shown.
    wxDataViewItem GroupItem(std::size_t g) const;
    wxDataViewItem FileItem(std::size_t file) const;
    // The groups of `items` (a file stands for its group), each once.
    std::vector<std::size_t> GroupsOf(const wxDataViewItemArray& items) const;

    // Shows only the groups with a file whose path holds `text` (letter case aside, for
    // ASCII letters); an empty text shows every group.
    void SetFilter(const wxString& text);
    // Orders by `col`: the groups by a group column (size, files, reclaimable, name),
    // the files within each group by a file column (a group by its first file's name).
    void SortBy(unsigned col, bool ascending);
    bool IsExpanded(std::size_t g) const { return !m_collapsed[g]; }
    void SetExpanded(std::size_t g, bool expanded);

    // The marks, as CleanSelection sets them; each tells the control of the rows it
    // changed. The rules give the groups they left as they were.
    CleanSelection::RuleMarks MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups);
    std::size_t MarkAllButIn(std::string_view folder, const std::vector<std::size_t>& groups);
    std::size_t Invert(const std::vector<std::size_t>& groups);
    void Clear(const std::vector<std::size_t>& groups);
    // Toggles the marks of the files of `items` (groups are passed over); the last
    // refusal, if any.
    Trouble Toggle(const wxDataViewItemArray& items);
    // After a clean-up: the files moved to the trash leave, and so do the groups left
    // with fewer than two files; the others show their state. After an undo, the files
    // put back and their groups return. Gives the number of groups that left.
    std::size_t Record(const std::vector<FileOutcome>& outcomes);
    // Called after a box in the control was clicked and the marks it changed were shown,
    // with the refusal, if any. Not the control's value-changed event: that comes once
    // per row a rule changes.
    void OnBoxClicked(std::function<void(const Trouble& refusal)> clicked) { m_boxClicked = std::move(clicked); }
    // The rows the control shows now, first and last, for the model to tell it of the
    // changes to those alone: the control asks for a row's values each time it draws
    // it, so a row out of sight shows its new mark when it comes into sight, and a rule
    // over a quarter of a million rows costs what the rows in sight cost. Without it,
    // every changed row is told of.
    void RowsInSight(std::function<std::pair<unsigned, unsigned>()> rows) { m_rowsInSight = std::move(rows); }

    // wxDataViewVirtualListModel
    unsigned int GetColumnCount() const override { return kColumnCount; }
    wxString GetColumnType(unsigned int col) const override;
    unsigned int GetCount() const override { return static_cast<unsigned>(m_rows.size()); }
    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int col) const override;
    bool SetValueByRow(const wxVariant& value, unsigned int row, unsigned int col) override;
    bool IsEnabledByRow(unsigned int row, unsigned int col) const override;
    bool GetAttrByRow(unsigned int row, unsigned int col, wxDataViewItemAttr& attr) const override;
    bool HasValue(const wxDataViewItem& item, unsigned int col) const override;

private:
    std::uintptr_t NumberOf(const wxDataViewItem& item) const { return m_rows[GetRow(item)]; }
    // Lays the rows out again from m_shown, the sort and the collapsed groups.
    void Rebuild();
    // m_filtered from m_byReclaimable and the filter, then the rows.
    void ApplyFilter();
    // Tells the control of the rows of the files whose marks changed, and of their groups'.
    void ShowMarkChanges();
    int CompareFiles(std::size_t a, std::size_t b) const;
    // What the outcome column says of a file.
    wxString Outcome(std::size_t file) const;

    CleanSelection& m_selection;
    std::vector<std::size_t> m_markChanged;    // files, since the control was last told
    std::vector<std::size_t> m_order;          // every group, largest reclaimable when opened first
    std::vector<std::size_t> m_byReclaimable;  // every group left, in that order
    std::string m_filterLowered;               // the filter, ASCII letters in lower case
    std::vector<std::size_t> m_filtered;       // those the filter lets through, in that order
    std::vector<std::size_t> m_shown;          // m_filtered in the order of the sort
    std::vector<std::uintptr_t> m_rows;        // one number per row
    std::vector<std::uint32_t> m_rowOf;        // per group and file number / 2: its row, or kHidden
    std::vector<bool> m_collapsed;             // per group
    unsigned m_sortColumn = kColumnCount;      // none: the groups by reclaimable, files as listed
    bool m_ascending = true;
    std::function<void(const Trouble&)> m_boxClicked;
    std::function<std::pair<unsigned, unsigned>()> m_rowsInSight;
};
