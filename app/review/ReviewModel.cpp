// SPDX-License-Identifier: MIT
#include "app/review/ReviewModel.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <set>

#include <wx/datetime.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/job/HumanUnits.h"
#include "engine/model/BytePath.h"

namespace
{
// Changes only the bytes A to Z. Bytes of multi-byte UTF-8 characters pass through as they are, so
// a path that holds them is never damaged by the lowering.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowers only the path, byte by byte, without copying it, so the caller must pass `lowered`
// already in lower case: "IMG_1" is found by "img", but a search for "IMG" would never match.
bool HoldsLowered(const std::string& path, const std::string& lowered)
{
    return std::search(path.begin(), path.end(), lowered.begin(), lowered.end(),
                       [](char a, char b) { return AsciiLower(a) == b; }) != path.end();
}

wxString Shown(std::string_view bytes) { return zsFileCommon::DisplayNameFromBytes(bytes); }

wxString Modified(std::int64_t mtimeNs)
{
    // Floor division: a time before 1970 still falls in its own second.
    std::int64_t seconds = mtimeNs / 1'000'000'000;
    // Division truncates toward zero: -1,500,000,000 ns gives -1 with a negative remainder, and
    // the step down makes it -2, the second that holds that moment.
    if (mtimeNs % 1'000'000'000 < 0)
        --seconds;
    return wxDateTime(static_cast<time_t>(seconds)).Format("%Y-%m-%d %H:%M:%S");
}

// A three-way comparison built from operator< alone, so the same code serves strings, numbers and
// bools (false before true).
template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
} // namespace

namespace
{
// Stands in m_rowOf for a group or file that has no row now, because it is filtered out, collapsed
// or trashed.
constexpr std::uint32_t kHidden = UINT32_MAX;

// Columns by which whole groups are reordered. Sorting by another column leaves the groups in
// their default order and moves only the files inside them.
bool IsGroupColumn(unsigned col)
{
    return col == ReviewModel::kSize || col == ReviewModel::kFiles || col == ReviewModel::kReclaimable ||
           col == ReviewModel::kName;
}
} // namespace

// Takes the reclaimable sizes once, before sorting, so the comparison needn't ask for them again.
// m_order is fixed here and not changed afterwards; the lists of groups left, filtered and shown
// all derive from it. Groups with equal sizes keep their index order.
ReviewModel::ReviewModel(CleanSelection& selection) : wxDataViewVirtualListModel(0), m_selection(selection)
{
    // Changes are only collected here; ShowMarkChanges passes them to the control later, in one
    // go. The callback holds this model, so the selection must not call it once the model is gone.
    m_selection.OnMarkChanged([this](std::size_t file) { m_markChanged.push_back(file); });
    std::vector<std::uint64_t> reclaimable(m_selection.GroupCount());
    for (std::size_t g = 0; g < reclaimable.size(); ++g)
        reclaimable[g] = m_selection.Reclaimable(g);
    m_order.resize(reclaimable.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](std::size_t a, std::size_t b) { return reclaimable[a] > reclaimable[b]; });
    m_byReclaimable = m_order;
    m_filtered = m_byReclaimable;
    m_collapsed.assign(m_selection.GroupCount(), false);
    Rebuild();
}

// The one place where rows are laid out. It starts from m_filtered each time, not from the last
// sorted order, so groups that tie in the chosen column fall back to largest reclaimable first,
// whatever was sorted before.
void ReviewModel::Rebuild()
{
    m_shown = m_filtered;
    if (m_sortColumn != kColumnCount && IsGroupColumn(m_sortColumn))
    {
        // Reads the counts and sizes as they stand now, so a sort after a clean-up may differ from
        // m_order, which keeps the sizes of the start.
        const auto key = [this](std::size_t g) {
            const auto& files = m_selection.Group(g).files;
            switch (m_sortColumn)
            {
            case kSize: return files.front().key.size;
            case kFiles: return std::uint64_t{m_selection.ShownFiles(g)};
            default: return m_selection.Reclaimable(g);
            }
        };
        if (m_sortColumn == kName)
            std::stable_sort(m_shown.begin(), m_shown.end(), [this](std::size_t a, std::size_t b) {
                const std::string_view x = BytePath::Name(m_selection.Group(a).files.front().path);
                const std::string_view y = BytePath::Name(m_selection.Group(b).files.front().path);
                // Descending order swaps the arguments instead of negating the result, so equal
                // names still compare as not less, as the sort requires.
                return (m_ascending ? Order(x, y) : Order(y, x)) < 0;
            });
        else
            std::stable_sort(m_shown.begin(), m_shown.end(), [&](std::size_t a, std::size_t b) {
                return m_ascending ? key(a) < key(b) : key(b) < key(a);
            });
    }
    m_rows.clear();
    // Indexed by the number itself, for groups and files alike. With 3 groups and 7 files the
    // highest group number is 5 and the highest file number 14, so 16 entries cover both.
    // Everything starts hidden until it is given a row below.
    m_rowOf.assign(2 * (std::max(m_selection.GroupCount(), m_selection.FileCount()) + 1), kHidden);
    std::vector<std::size_t> files;
    for (const std::size_t g : m_shown)
    {
        // Group 2 becomes 5, while file 2 becomes 6, so the lowest bit alone tells them apart and
        // both can share m_rowOf.
        const std::uintptr_t number = (g << 1) | 1;
        m_rowOf[number] = static_cast<std::uint32_t>(m_rows.size());
        m_rows.push_back(number);
        // The files of a collapsed group stay kHidden, so FileItem gives an invalid item for them.
        if (m_collapsed[g])
            continue;
        files.clear();
        // A group's files are numbered in one run that ends where the next group begins; for the
        // last group this asks for FirstFile of the group count.
        for (std::size_t f = m_selection.FirstFile(g); f < m_selection.FirstFile(g + 1); ++f)
            if (m_selection.StateOf(f) != CleanSelection::State::Trashed)
                files.push_back(f);
        // By size, files or reclaimable, CompareFiles gives 0 and the stable sort keeps the listed
        // order. By name, both the groups and their files are sorted.
        if (m_sortColumn != kColumnCount)
            std::stable_sort(files.begin(), files.end(), [this](std::size_t a, std::size_t b) {
                const int order = CompareFiles(a, b);
                return m_ascending ? order < 0 : order > 0;
            });
        for (const std::size_t f : files)
        {
            m_rowOf[(f + 1) << 1] = static_cast<std::uint32_t>(m_rows.size());
            m_rows.push_back((f + 1) << 1);
        }
    }
    // Comes last, as the control may ask for rows as soon as it is told. An item of this list
    // stands for a row position, so one kept from before a rebuild may now mean another group or
    // file.
    Reset(static_cast<unsigned>(m_rows.size()));
}

// The text is also what the outcome column sorts by, so changing the wording changes that order.
wxString ReviewModel::Outcome(std::size_t file) const
{
    switch (m_selection.StateOf(file))
    {
    case CleanSelection::State::Trashed: return "trashed";
    case CleanSelection::State::Linked: return "linked to " + Shown(m_selection.File(m_selection.LinkedTo(file)).path);
    case CleanSelection::State::Shared:
        return "shares storage with " + Shown(m_selection.File(m_selection.LinkedTo(file)).path);
    case CleanSelection::State::LeftAlone:
    {
        const Problem* problem = m_selection.ProblemOf(file);
        return "left alone: " + wxString::FromUTF8(problem ? problem->text : std::string());
    }
    default: return m_selection.InTrash(file) ? "lies in a trash folder" : "";
    }
}

// Gives the ascending order; Rebuild turns it round for descending. Names and folders compare as
// raw bytes, so "Z" comes before "a". Marks are compared as they stand at the sort: toggling one
// later doesn't move its row until the next rebuild.
int ReviewModel::CompareFiles(std::size_t i, std::size_t j) const
{
    const ReportedFile& x = m_selection.File(i);
    const ReportedFile& y = m_selection.File(j);
    switch (m_sortColumn)
    {
    case kMark: return Order(m_selection.IsMarked(i), m_selection.IsMarked(j));
    case kName: return Order(BytePath::Name(x.path), BytePath::Name(y.path));
    case kFolder: return Order(BytePath::Parent(x.path), BytePath::Parent(y.path));
    case kModified: return Order(x.key.mtimeNs, y.key.mtimeNs);
    case kReference: return Order(x.reference, y.reference);
    case kOutcome: return Order(Outcome(i), Outcome(j));
    default: return 0;  // a group column: the files stay as listed
    }
}

// Looks up the layout of the last Rebuild, without searching the rows.
wxDataViewItem ReviewModel::GroupItem(std::size_t g) const
{
    const std::uint32_t row = m_rowOf[(g << 1) | 1];
    return row == kHidden ? wxDataViewItem() : GetItem(row);
}

wxDataViewItem ReviewModel::FileItem(std::size_t file) const
{
    const std::uint32_t row = m_rowOf[(file + 1) << 1];
    return row == kHidden ? wxDataViewItem() : GetItem(row);
}

// Lowers the filter once, here, so that each path compared later needs only its own letters
// lowered.
void ReviewModel::SetFilter(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    m_filterLowered.assign(utf8.data(), utf8.length());
    std::transform(m_filterLowered.begin(), m_filterLowered.end(), m_filterLowered.begin(), AsciiLower);
    ApplyFilter();
}

// One matching path keeps the whole group, including its files that don't match. Walking
// m_byReclaimable in order keeps m_filtered in that order without another sort.
void ReviewModel::ApplyFilter()
{
    m_filtered.clear();
    for (const std::size_t g : m_byReclaimable)
    {
        const auto& files = m_selection.Group(g).files;
        if (m_filterLowered.empty() || std::any_of(files.begin(), files.end(), [&](const ReportedFile& file) {
                return HoldsLowered(file.path, m_filterLowered);
            }))
            m_filtered.push_back(g);
    }
    Rebuild();
}

// Passing kColumnCount as the column brings back the default order.
void ReviewModel::SortBy(unsigned col, bool ascending)
{
    m_sortColumn = col;
    m_ascending = ascending;
    Rebuild();
}

// The state is kept per group index, not per row, so it outlasts filtering and sorting.
void ReviewModel::SetExpanded(std::size_t g, bool expanded)
{
    // Nothing changes, so the rebuild, which resets the control's whole list, is spared.
    if (m_collapsed[g] == !expanded)
        return;
    m_collapsed[g] = !expanded;
    Rebuild();
}

// The set removes repeats and orders by group index, not by the order on screen: a file of group
// 4, group 4 itself and a file of group 1 give 1, 4.
std::vector<std::size_t> ReviewModel::GroupsOf(const wxDataViewItemArray& items) const
{
    std::set<std::size_t> groups;
    for (const wxDataViewItem& item : items)
        if (item.IsOk())
            groups.insert(IsGroup(item) ? IndexOf(item) : m_selection.GroupOf(IndexOf(item)));
    return {groups.begin(), groups.end()};
}

void ReviewModel::ShowMarkChanges()
{
    // One change per row and column: a rule over many groups tells of the rows it
    // changed, each a cell redrawn, not the whole list laid out again.
    const auto [first, last] = m_rowsInSight ? m_rowsInSight() : std::make_pair(0u, UINT_MAX);
    // A changed file may have no row, when its group is collapsed or filtered out; it is passed
    // over here and drawn with its new mark once it gets one.
    const auto tell = [&](std::uint32_t row) {
        if (row != kHidden && row >= first && row <= last)
            ValueChanged(GetItem(row), kMark);
    };
    // Files of one group usually come one after another, so remembering the last group is enough
    // to avoid most repeats. A group that comes up again later is told of twice, which only
    // redraws its box.
    std::size_t lastGroup = SIZE_MAX;
    for (const std::size_t file : m_markChanged)
    {
        tell(m_rowOf[(file + 1) << 1]);
        const std::size_t g = m_selection.GroupOf(file);
        if (g == lastGroup)
            continue;
        lastGroup = g;
        tell(m_rowOf[(g << 1) | 1]);
    }
    m_markChanged.clear();
}

// The selection reports each changed file through the callback set in the constructor, and
// ShowMarkChanges then passes those on. A new method that changes marks must end with the same
// call, or the control keeps drawing the old ones.
CleanSelection::RuleMarks ReviewModel::MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups)
{
    const CleanSelection::RuleMarks marks = m_selection.MarkAllBut(rule, groups);
    ShowMarkChanges();
    return marks;
}

std::size_t ReviewModel::MarkAllButIn(std::string_view folder, const std::vector<std::size_t>& groups)
{
    const std::size_t leftAsTheyWere = m_selection.MarkAllButIn(folder, groups);
    ShowMarkChanges();
    return leftAsTheyWere;
}

std::size_t ReviewModel::Invert(const std::vector<std::size_t>& groups)
{
    const std::size_t leftAsTheyWere = m_selection.Invert(groups);
    ShowMarkChanges();
    return leftAsTheyWere;
}

void ReviewModel::Clear(const std::vector<std::size_t>& groups)
{
    m_selection.Clear(groups);
    ShowMarkChanges();
}

// A refusal doesn't stop the loop: the other files are still toggled, and a later refusal replaces
// an earlier one.
Trouble ReviewModel::Toggle(const wxDataViewItemArray& items)
{
    Trouble refusal;
    for (const wxDataViewItem& item : items)
    {
        if (!item.IsOk() || IsGroup(item))
            continue;
        const std::size_t file = IndexOf(item);
        if (Trouble why = m_selection.SetMark(file, !m_selection.IsMarked(file)))
            refusal = std::move(why);
    }
    ShowMarkChanges();
    return refusal;
}

// Must be given the outcomes before the groups are counted, since ShownFiles depends on the states
// recorded.
std::size_t ReviewModel::Record(const std::vector<FileOutcome>& outcomes)
{
    m_selection.Record(outcomes);
    m_markChanged.clear();  // the rows are laid out again below
    // A group leaves with fewer than two files listed, and comes back, in its place,
    // when files are put back.
    const std::size_t before = m_byReclaimable.size();
    // Refilled from m_order, not from its own old content, so a group dropped earlier can return
    // at its former place.
    m_byReclaimable.clear();
    for (const std::size_t g : m_order)
        if (m_selection.ShownFiles(g) >= 2)
            m_byReclaimable.push_back(g);
    ApplyFilter();
    // A net count: 3 groups gone and 1 back gives 2. When an undo makes the list longer, from 10
    // to 12, the unsigned difference would wrap to a huge number, so 0 is given.
    return before > m_byReclaimable.size() ? before - m_byReclaimable.size() : 0;
}

// The mark column's type must match the wxDataViewCheckIconText that GetValueByRow puts in and
// SetValueByRow takes out.
wxString ReviewModel::GetColumnType(unsigned int col) const
{
    return col == kMark ? wxDataViewCheckIconTextRenderer::GetDefaultType() : "string";
}

// Cells without a value stay blank. Size, name and mark apply to both kinds of row; the two counts
// only to groups, and the remaining columns only to files.
bool ReviewModel::HasValue(const wxDataViewItem& item, unsigned int col) const
{
    if (IsGroup(item))
        return col == kMark || col == kName || col == kSize || col == kFiles || col == kReclaimable;
    return col != kFiles && col != kReclaimable;
}

bool ReviewModel::GetAttrByRow(unsigned int row, unsigned int, wxDataViewItemAttr& attr) const
{
    if (!IsGroupNumber(m_rows[row]))
        return false;
    attr.SetBold(true);
    return true;
}

// Reads the selection afresh on each call, which is why a redraw is enough to show a changed mark.
void ReviewModel::GetValueByRow(wxVariant& value, unsigned int row, unsigned int col) const
{
    const std::uintptr_t number = m_rows[row];
    const std::size_t index = IndexOfNumber(number);
    if (IsGroupNumber(number))
    {
        const auto& files = m_selection.Group(index).files;
        switch (col)
        {
        case kName:
        {
            // The list has no tree of its own, so the triangle in the text shows whether the group
            // is collapsed or open.
            value = wxString(m_collapsed[index] ? L"\u25B8 " : L"\u25BE ") + Shown(BytePath::Name(files.front().path));
            break;
        }
        case kSize: value = wxString(ByteSizeText(files.front().key.size)); break;
        case kFiles: value = wxString::Format("%zu", m_selection.ShownFiles(index)); break;
        case kReclaimable: value = wxString(ByteSizeText(m_selection.Reclaimable(index))); break;
        case kMark:
        {
            // Indexed by the value of MarksOf, so its values must run from 0 to 2 in this order:
            // no box, some, all.
            static const wxCheckBoxState kShown[] = {wxCHK_UNCHECKED, wxCHK_UNDETERMINED, wxCHK_CHECKED};
            value << wxDataViewCheckIconText(wxString(), wxNullIcon,
                                             kShown[static_cast<int>(m_selection.MarksOf(index))]);
            break;
        }
        default: value = wxString(); break;
        }
        return;
    }
    const ReportedFile& file = m_selection.File(index);
    switch (col)
    {
    case kMark:
        value << wxDataViewCheckIconText(wxString(), wxNullIcon,
                                         m_selection.IsMarked(index) ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        break;
    // The indent sets the files below their group's name; it is only in the text shown, not in the
    // name sorted by.
    case kName: value = "    " + Shown(BytePath::Name(file.path)); break;
    case kFolder: value = Shown(BytePath::Parent(file.path)); break;
    case kSize: value = wxString(ByteSizeText(file.key.size)); break;
    case kModified: value = Modified(file.key.mtimeNs); break;
    case kReference: value = wxString(file.reference ? "reference" : ""); break;
    case kOutcome: value = Outcome(index); break;
    default: value = wxString(); break;
    }
}

// Only the mark can be edited. The marks are shown before m_boxClicked runs, so the window hears
// of the click when the rows are already up to date.
bool ReviewModel::SetValueByRow(const wxVariant& value, unsigned int row, unsigned int col)
{
    const std::uintptr_t number = m_rows[row];
    if (col != kMark)
        return false;
    const std::size_t index = IndexOfNumber(number);
    Trouble refusal;
    if (IsGroupNumber(number))
    {
        // The value sent by the control is ignored for a group: a box with three states doesn't
        // say what to do, so the selection decides.
        refusal = m_selection.ToggleGroup(index);
    }
    else
    {
        wxDataViewCheckIconText mark;
        mark << value;
        refusal = m_selection.SetMark(index, mark.GetCheckedState() == wxCHK_CHECKED);
    }
    ShowMarkChanges();
    if (m_boxClicked)
        m_boxClicked(refusal);
    // Taken either way: the control then draws the mark as the marks hold it (a refused
    // one unchecked again) and tells the window, which shows the refusal.
    return true;
}

// Disables the box of a file that the selection says can't be marked; group boxes stay enabled.
bool ReviewModel::IsEnabledByRow(unsigned int row, unsigned int col) const
{
    const std::uintptr_t number = m_rows[row];
    if (col != kMark || IsGroupNumber(number))
        return true;
    return !m_selection.Unmarkable(IndexOfNumber(number));
}
