// SPDX-License-Identifier: MIT
#include "app/review/ReviewModel.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <wx/datetime.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/job/HumanUnits.h"

namespace
{
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
    if (mtimeNs % 1'000'000'000 < 0)
        --seconds;
    return wxDateTime(static_cast<time_t>(seconds)).Format("%Y-%m-%d %H:%M:%S");
}

template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
} // namespace

namespace
{
constexpr std::uint32_t kHidden = UINT32_MAX;

bool IsGroupColumn(unsigned col)
{
    return col == ReviewModel::kSize || col == ReviewModel::kFiles || col == ReviewModel::kReclaimable ||
           col == ReviewModel::kPath;
}
} // namespace

ReviewModel::ReviewModel(MarkedGroups& marks) : wxDataViewVirtualListModel(0), m_marks(marks)
{
    std::vector<std::uint64_t> reclaimable(m_marks.GroupCount());
    for (std::size_t g = 0; g < reclaimable.size(); ++g)
        reclaimable[g] = m_marks.Reclaimable(g);
    m_byReclaimable.resize(reclaimable.size());
    std::iota(m_byReclaimable.begin(), m_byReclaimable.end(), 0);
    std::stable_sort(m_byReclaimable.begin(), m_byReclaimable.end(),
                     [&](std::size_t a, std::size_t b) { return reclaimable[a] > reclaimable[b]; });
    m_filtered = m_byReclaimable;
    m_collapsed.assign(m_marks.GroupCount(), false);
    Rebuild();
}

void ReviewModel::Rebuild()
{
    m_shown = m_filtered;
    if (m_sortColumn != kColumnCount && IsGroupColumn(m_sortColumn))
    {
        const auto key = [this](std::size_t g) {
            const auto& files = m_marks.Group(g).files;
            switch (m_sortColumn)
            {
            case kSize: return files.front().key.size;
            case kFiles: return std::uint64_t{m_marks.ShownFiles(g)};
            default: return m_marks.Reclaimable(g);
            }
        };
        if (m_sortColumn == kPath)
            std::stable_sort(m_shown.begin(), m_shown.end(), [this](std::size_t a, std::size_t b) {
                return (m_ascending ? Order(m_marks.Group(a).files.front().path, m_marks.Group(b).files.front().path)
                                    : Order(m_marks.Group(b).files.front().path, m_marks.Group(a).files.front().path)) < 0;
            });
        else
            std::stable_sort(m_shown.begin(), m_shown.end(), [&](std::size_t a, std::size_t b) {
                return m_ascending ? key(a) < key(b) : key(b) < key(a);
            });
    }
    m_rows.clear();
    m_rowOf.assign(2 * (std::max(m_marks.GroupCount(), m_marks.FileCount()) + 1), kHidden);
    std::vector<std::size_t> files;
    for (const std::size_t g : m_shown)
    {
        const std::uintptr_t number = (g << 1) | 1;
        m_rowOf[number] = static_cast<std::uint32_t>(m_rows.size());
        m_rows.push_back(number);
        if (m_collapsed[g])
            continue;
        files.clear();
        for (std::size_t f = m_marks.FirstFile(g); f < m_marks.FirstFile(g + 1); ++f)
            if (m_marks.StateOf(f) != MarkedGroups::State::Trashed)
                files.push_back(f);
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
    Reset(static_cast<unsigned>(m_rows.size()));
}

int ReviewModel::CompareFiles(std::size_t i, std::size_t j) const
{
    const ReportedFile& x = m_marks.File(i);
    const ReportedFile& y = m_marks.File(j);
    switch (m_sortColumn)
    {
    case kMark: return Order(m_marks.IsMarked(i), m_marks.IsMarked(j));
    case kPath: return Order(x.path, y.path);
    case kModified: return Order(x.key.mtimeNs, y.key.mtimeNs);
    case kReference: return Order(x.reference, y.reference);
    case kNote: return Order(m_marks.Note(i), m_marks.Note(j));
    default: return 0;  // a group column: the files stay as listed
    }
}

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

void ReviewModel::SetFilter(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::string lowered(utf8.data(), utf8.length());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
    m_filtered.clear();
    for (const std::size_t g : m_byReclaimable)
    {
        const auto& files = m_marks.Group(g).files;
        if (lowered.empty() || std::any_of(files.begin(), files.end(), [&](const ReportedFile& file) {
                return HoldsLowered(file.path, lowered);
            }))
            m_filtered.push_back(g);
    }
    Rebuild();
}

void ReviewModel::SortBy(unsigned col, bool ascending)
{
    m_sortColumn = col;
    m_ascending = ascending;
    Rebuild();
}

void ReviewModel::SetExpanded(std::size_t g, bool expanded)
{
    if (m_collapsed[g] == !expanded)
        return;
    m_collapsed[g] = !expanded;
    Rebuild();
}

std::vector<std::size_t> ReviewModel::GroupsOf(const wxDataViewItemArray& items) const
{
    std::set<std::size_t> groups;
    for (const wxDataViewItem& item : items)
        if (item.IsOk())
            groups.insert(IsGroup(item) ? IndexOf(item) : m_marks.GroupOf(IndexOf(item)));
    return {groups.begin(), groups.end()};
}

void ReviewModel::MarksChanged(const std::vector<std::size_t>& groups)
{
    wxDataViewItemArray changed;
    const auto add = [&](const wxDataViewItem& item) {
        if (item.IsOk())
            changed.push_back(item);
    };
    for (const std::size_t g : groups)
    {
        add(GroupItem(g));
        for (std::size_t f = m_marks.FirstFile(g); f < m_marks.FirstFile(g + 1); ++f)
            add(FileItem(f));
    }
    ItemsChanged(changed);
}

void ReviewModel::StatesChanged() { Rebuild(); }

wxString ReviewModel::GetColumnType(unsigned int col) const { return col == kMark ? "bool" : "string"; }

bool ReviewModel::HasValue(const wxDataViewItem& item, unsigned int col) const
{
    if (IsGroup(item))
        return col == kPath || col == kSize || col == kFiles || col == kReclaimable;
    return col != kFiles && col != kReclaimable;
}

bool ReviewModel::GetAttrByRow(unsigned int row, unsigned int, wxDataViewItemAttr& attr) const
{
    if (!IsGroupNumber(m_rows[row]))
        return false;
    attr.SetBold(true);
    return true;
}

void ReviewModel::GetValueByRow(wxVariant& value, unsigned int row, unsigned int col) const
{
    const std::uintptr_t number = m_rows[row];
    const std::size_t index = IndexOfNumber(number);
    if (IsGroupNumber(number))
    {
        const auto& files = m_marks.Group(index).files;
        switch (col)
        {
        case kPath:
        {
            const std::string& first = files.front().path;
            value = wxString(m_collapsed[index] ? L"\u25B8 " : L"\u25BE ") +
                    Shown(std::string_view(first).substr(first.rfind('/') + 1));
            break;
        }
        case kSize: value = wxString(ByteSizeText(files.front().key.size)); break;
        case kFiles: value = wxString::Format("%zu", m_marks.ShownFiles(index)); break;
        case kReclaimable: value = wxString(ByteSizeText(m_marks.Reclaimable(index))); break;
        case kMark: value = false; break;
        default: value = wxString(); break;
        }
        return;
    }
    const ReportedFile& file = m_marks.File(index);
    switch (col)
    {
    case kMark: value = m_marks.IsMarked(index); break;
    case kPath: value = "    " + Shown(file.path); break;
    case kSize: value = wxString(ByteSizeText(file.key.size)); break;
    case kModified: value = Modified(file.key.mtimeNs); break;
    case kReference: value = wxString(file.reference ? "reference" : ""); break;
    case kNote:
    {
        const std::string& note = m_marks.Note(index);
        switch (m_marks.StateOf(index))
        {
        case MarkedGroups::State::Linked: value = "linked to " + Shown(note); break;
        case MarkedGroups::State::LeftAlone: value = wxString::FromUTF8(note); break;
        default: value = wxString(m_marks.InTrash(index) ? "lies in a trash folder" : ""); break;
        }
        break;
    }
    default: value = wxString(); break;
    }
}

bool ReviewModel::SetValueByRow(const wxVariant& value, unsigned int row, unsigned int col)
{
    const std::uintptr_t number = m_rows[row];
    if (col != kMark || IsGroupNumber(number))
        return false;
    const std::size_t file = IndexOfNumber(number);
    m_lastRefusal = m_marks.SetMark(file, value.GetBool());
    // Taken either way: the control then draws the mark as the marks hold it (a refused
    // one unchecked again) and tells the window, which shows the refusal.
    return true;
}

bool ReviewModel::IsEnabledByRow(unsigned int row, unsigned int col) const
{
    const std::uintptr_t number = m_rows[row];
    if (col != kMark || IsGroupNumber(number))
        return true;
    const std::size_t file = IndexOfNumber(number);
    return !m_marks.File(file).reference && !m_marks.InTrash(file);
}
