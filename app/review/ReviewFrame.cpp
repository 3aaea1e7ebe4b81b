// SPDX-License-Identifier: MIT
#include "app/review/ReviewFrame.h"

#include <climits>
#include <optional>

#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "Common/FileNameBytes.h"
#include "app/PreferencesFile.h"
#include "app/RunSession.h"
#include "app/review/DetailsPane.h"
#include "app/review/MarkRenderer.h"
#include "app/review/OpenReport.h"
#include "app/ui/Resources.h"
#include "engine/job/HumanUnits.h"
#include "engine/os/FileSystemKind.h"
#include "engine/os/TrashFolders.h"

namespace
{
// Numbers start above wxID_HIGHEST so that they cannot clash with the stock ids used beside them.
// ID_TRASH and ID_LINK must stay next to each other, since CreateMenus binds one update handler to
// that range. ID_KEEP_RULE must stay last: the rule at index 2 gets ID_KEEP_RULE + 2, which would
// collide with any id added after it.
enum
{
    ID_TRASH = wxID_HIGHEST + 1,
    ID_LINK,
    ID_SHARE,
    ID_OPEN_FILE,
    ID_SHOW_IN_FOLDER,
    ID_BUT_FOLDER,
    ID_INVERT,
    ID_CLEAR,
    ID_SELECTED_ONLY,
    ID_SEARCH_AGAIN,
    ID_DETAILS,
    ID_KEEP_RULE,  // the first of one per keep rule
};

// kColumns is indexed by the model's column number, so its entries must stand in the order of the
// ReviewModel columns. The widths add up to 1150 against a first window width of 1220.
struct ColumnLook
{
    const char* title;
    int width;
};
// Together narrower than the window at its first size: every column in sight.
const ColumnLook kColumns[ReviewModel::kColumnCount] = {
    {"Mark", 50},     {"Name", 190},    {"Folder", 250},    {"Size", 80},       {"Files", 50},
    {"Can Free", 80}, {"Modified", 150}, {"Role", 80},     {"Outcome", 220},
};

// The lambda captures the local `inTrash` by reference, so it may be called only while the
// selection is being built; a selection that kept it for later would hold a dangling reference.
std::unique_ptr<CleanSelection> SelectionOver(std::shared_ptr<const ResultGroups> groups)
{
    InTrashByFolder inTrash;
    return std::make_unique<CleanSelection>(std::move(groups), [&](const std::string& path) { return inTrash(path); });
}
} // namespace

// Only a count of exactly 1 takes the singular, so zero reads as "0 files".
wxString FileCount(std::uint64_t count)
{
    return wxString::Format(count == 1 ? "%s file" : "%s files", GroupedNumber(count));
}

// The members are built in the order the header declares them, and each needs the one before: the
// selection takes the groups of m_result, and the model refers to the selection. In the body,
// LoadPreferences needs the menu bar, the columns and the details pane, and ShowTotals needs the
// status bar, so both come after the calls that create them.
ReviewFrame::ReviewFrame(wxWindow* parent, const wxString& title, SearchResult result)
    : wxFrame(parent, wxID_ANY, title + " - Review Duplicates", wxDefaultPosition, wxSize(1220, 680)),
      m_result(std::move(result)),
      m_selection(SelectionOver(m_result.groups)),
      m_model(new ReviewModel(*m_selection)),
      m_session(std::make_unique<RunSession>(this, wxHOURGLASS_CURSOR))
{
    SetIcons(Resources::ProgramIcons());
    CreateMenus();
    CreateControls();
    // Field 0 holds the totals that ShowTotals writes, field 1 the answer to the last command that
    // Say writes. Negative widths are proportions, so -1 and -1 split the bar in half.
    CreateStatusBar(2);
    const int widths[] = {-1, -1};
    GetStatusBar()->SetStatusWidths(2, widths);
    LoadPreferences();
    Centre();
    ShowTotals();
    Bind(wxEVT_CLOSE_WINDOW, &ReviewFrame::OnClose, this);
}

// The session, the last member, stops and joins a clean-up still running before the
// lines and marks its worker uses go.
ReviewFrame::~ReviewFrame() = default;

// Menu items carry only ids; the Bind calls on the frame tie each id to its command. The
// wxEVT_UPDATE_UI handlers grey items out from the state at that moment, so no command has to
// enable or disable them itself.
void ReviewFrame::CreateMenus()
{
    auto* file = new wxMenu;
    file->Append(ID_TRASH, "Move to &Trash...", "Move the marked files to the trash");
    file->Append(ID_LINK, "Replace by &Hard Links...", "Replace each marked file by a hard link to the file kept");
    file->Append(ID_SHARE, "Share &Storage...",
                 "Let each marked file share the kept file's storage, each file staying a file of its own (btrfs, XFS)");
    file->AppendSeparator();
    file->Append(wxID_OPEN, "&Open Report...\tCtrl+O", "Review the groups of another Twinlode JSON result");
    file->Append(wxID_SAVEAS, "&Save Report As...\tCtrl+S", "Write the groups as they stand now as CSV, text, HTML, PDF or JSON");
    file->Append(ID_OPEN_FILE, "Open &File", "Open the selected file with its default application (Enter)");
    file->Append(ID_SHOW_IN_FOLDER, "&Show in Folder", "Show the selected file in its folder");
    file->AppendSeparator();
    file->Append(wxID_CLOSE, "&Close\tCtrl+W");

    auto* mark = new wxMenu;
    for (std::size_t k = 0; k < kKeepRuleNames.size(); ++k)
    {
        // Index 0 gets ID_KEEP_RULE and Ctrl+1, index 1 the next id and Ctrl+2. The rule is copied
        // into the lambda because the handler runs long after this loop has ended.
        const int id = ID_KEEP_RULE + static_cast<int>(k);
        mark->Append(id, wxString(kKeepRuleNames[k].markItem) + wxString::Format("\tCtrl+%zu", k + 1));
        Bind(wxEVT_MENU, [this, rule = kKeepRuleNames[k].rule](wxCommandEvent&) { MarkAllBut(rule); }, id);
    }
    // Takes the digit after the last rule: with four rules it would be Ctrl+5, so adding a rule
    // moves this shortcut along.
    mark->Append(ID_BUT_FOLDER, wxString::Format("All but the Files in a F&older...\tCtrl+%zu", kKeepRuleNames.size() + 1));
    mark->AppendSeparator();
    mark->Append(ID_INVERT, "&Invert within Each Group\tCtrl+I");
    mark->Append(ID_CLEAR, "&Clear\tCtrl+Shift+A");
    mark->AppendSeparator();
    m_selectedOnly = mark->AppendCheckItem(ID_SELECTED_ONLY, "In Selected &Groups Only",
                                           "Apply the rules to the selected groups, not to every group");

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo Move to Trash\tCtrl+Z", "Put back what the last Move to Trash moved");
    auto* view = new wxMenu;
    view->Append(ID_SEARCH_AGAIN, "Search &Again\tF5", "Run the search again and show the groups it finds now");
    view->AppendCheckItem(ID_DETAILS, "&Details\tF9", "Show the selected file's path, size, times, owner and a preview");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(mark, "&Mark");
    bar->Append(view, "&View");
    SetMenuBar(bar);

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CleanUpMarked(CleanUpJob::Action::Trash); }, ID_TRASH);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CleanUpMarked(CleanUpJob::Action::HardLink); }, ID_LINK);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CleanUpMarked(CleanUpJob::Action::Dedupe); }, ID_SHARE);
    // Stricter than the test for the trash and hard links: marks alone are not enough, one marked
    // file must also lie on a file system that can share storage.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(MarkedCanShare()); }, ID_SHARE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChooseReportForReview(this, wxString()); }, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenSelected(); }, ID_OPEN_FILE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowSelectedInFolder(); }, ID_SHOW_IN_FOLDER);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InvertMarks(); }, ID_INVERT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SearchAgain(); }, ID_SEARCH_AGAIN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChooseAndSaveReport(); }, wxID_SAVEAS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { UndoMoveToTrash(); }, wxID_UNDO);
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { ShowDetails(event.IsChecked()); }, ID_DETAILS);
    // Undo needs something to put back and no job running, the same two conditions UndoMoveToTrash
    // checks again for itself.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!m_lastTrashed.empty() && !m_session->IsRunning()); },
         wxID_UNDO);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!m_session->IsRunning()); },
         ID_SEARCH_AGAIN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ClearMarks(); }, ID_CLEAR);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        wxDirDialog dialog(this, "Keep the files in this folder");
        if (dialog.ShowModal() == wxID_OK)
            MarkAllButIn(FileNameToBytes(dialog.GetPath()));
    }, ID_BUT_FOLDER);
    // Acting needs marks; looking needs one file selected.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_selection->MarkedFiles() > 0); }, ID_TRASH, ID_LINK);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(SelectedFile() != nullptr); }, ID_OPEN_FILE);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(SelectedFile() != nullptr); },
         ID_SHOW_IN_FOLDER);
}

// Builds the filter box above a row that holds the tree and the details pane, then hooks up their
// events. The model is associated before the columns are added, and the control holds its own
// reference to it beside m_model.
void ReviewFrame::CreateControls()
{
    auto* panel = new wxPanel(this);
    m_filter = new wxTextCtrl(panel, wxID_ANY);
    m_filter->SetHint("Filter by path");
    m_view = new wxDataViewCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_MULTIPLE | wxDV_ROW_LINES);
    m_view->AssociateModel(m_model.get());
    for (unsigned col = 0; col < ReviewModel::kColumnCount; ++col)
    {
        const ColumnLook& column = kColumns[col];
        if (col == ReviewModel::kMark)
            m_view->AppendColumn(new wxDataViewColumn(column.title, new MarkRenderer(), col,
                                                      column.width, wxALIGN_CENTER, wxDATAVIEW_COL_RESIZABLE));
        else
        {
            wxDataViewColumn* added = m_view->AppendTextColumn(
                column.title, col, wxDATAVIEW_CELL_INERT, column.width,
                col == ReviewModel::kSize || col == ReviewModel::kFiles || col == ReviewModel::kReclaimable
                    ? wxALIGN_RIGHT
                    : wxALIGN_LEFT,
                wxDATAVIEW_COL_RESIZABLE);
            // The end of a folder and its start tell copies apart; the middle seldom does.
            if (col == ReviewModel::kFolder)
                added->GetRenderer()->EnableEllipsize(wxELLIPSIZE_MIDDLE);
        }
    }

    // Starts hidden; LoadPreferences then calls ShowDetails with the stored choice, which also
    // sets the menu's check mark.
    m_details = new DetailsPane(panel);
    m_details->Hide();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_filter, 0, wxEXPAND | wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_view, 1, wxEXPAND | wxRIGHT, 6);
    row->Add(m_details, 0, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    panel->SetSizer(sizer);
    m_view->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        event.Skip();
        // A hidden pane is not kept up to date, which spares reading a file on every move through
        // the list; ShowDetails loads the current file when the pane appears.
        if (m_details->IsShown())
            m_details->ShowFile(SelectedFile() ? SelectedFile()->path : std::string());
    });

    m_filter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model->SetFilter(m_filter->GetValue());
        ShowTotals();
    });
    m_view->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        // Activating a file row opens the file, while activating a group row expands or collapses
        // it.
        if (event.GetItem().IsOk() && !m_model->IsGroup(event.GetItem()))
            OpenSelected();
        else if (event.GetItem().IsOk())
            ToggleExpanded(m_model->IndexOf(event.GetItem()));
    });
    // The model sorts: a click on a header sorts by that column, a second click the
    // other way round.
    m_view->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, [this](wxDataViewEvent& event) {
        const int col = event.GetColumn();
        if (col < 0)
            return;
        // From the initial column of -1, a click on column 3 sorts it ascending, a second click
        // descending, and a click on column 1 starts ascending again. Both members are kept so
        // that ShowGroups can give a new model the same order.
        m_sortAscending = col == m_sortColumn ? !m_sortAscending : true;
        m_sortColumn = col;
        SortBy(static_cast<unsigned>(col), m_sortAscending);
    });
    ConnectModel();
    // Bound to the list and not to the frame, so a space or Delete typed in the filter box still
    // edits its text.
    m_view->Bind(wxEVT_CHAR_HOOK, &ReviewFrame::OnKey, this);
}

// The callbacks belong to one model object, so this must run again whenever m_model is replaced,
// as ShowGroups does.
void ReviewFrame::ConnectModel()
{
    m_model->RowsInSight([this] {
        const wxDataViewItem top = m_view->GetTopItem();
        const int page = m_view->GetCountPerPage();
        // When the control cannot tell its top row or page size, every row counts as in sight, so
        // that none is missed.
        if (!top.IsOk() || page <= 0)
            return std::make_pair(0u, UINT_MAX);
        // With top row 10 and a page of 20 the range is 9 to 31. Row 0 is not lowered, since an
        // unsigned 0 - 1 would wrap to the largest value.
        const unsigned first = m_model->GetRow(top);
        // A row cut at either edge is in sight too.
        return std::make_pair(first == 0 ? 0 : first - 1, first + static_cast<unsigned>(page) + 1);
    });
    // A box clicked: the model changed the marks, and says so once with its refusal.
    m_model->OnBoxClicked([this](const Trouble& refusal) {
        ShowTotals();
        Say(refusal ? wxString::FromUTF8(refusal->text) : wxString());
    });
}

// Copies the marks over while the old selection still exists, then switches the control to the new
// model, and only then lets the move assignment destroy the old selection. Assigning m_model first
// is fine because the control's own reference keeps the old model alive until AssociateModel.
// Moving the unique_ptr does not move the selection itself, so the new model's reference to it
// stays valid.
void ReviewFrame::ShowGroups(std::shared_ptr<const ResultGroups> groups)
{
    std::unique_ptr<CleanSelection> selection = SelectionOver(std::move(groups));
    selection->KeepMarksOf(*m_selection);
    // The control lets go of the old model before the selection it shows goes.
    m_model = wxObjectDataPtr<ReviewModel>(new ReviewModel(*selection));
    m_view->AssociateModel(m_model.get());
    m_selection = std::move(selection);
    ConnectModel();
    m_model->SetFilter(m_filter->GetValue());
    // A negative column means no header was clicked yet, and the model then keeps its own order.
    if (m_sortColumn >= 0)
        m_model->SortBy(static_cast<unsigned>(m_sortColumn), m_sortAscending);
    ShowTotals();
}

// Reached from the menu, from the preferences and from outside callers, so it sets the check mark
// itself to keep menu and pane in step.
void ReviewFrame::ShowDetails(bool shown)
{
    GetMenuBar()->Check(ID_DETAILS, shown);
    m_details->Show(shown);
    if (shown)
        m_details->ShowFile(SelectedFile() ? SelectedFile()->path : std::string());
    // The sizer gives hidden windows no room, so the row has to be laid out again for the list to
    // shrink or grow.
    m_details->GetParent()->Layout();
}

// Remembers the current row by its number, because sorting moves the rows and the item held before
// may no longer fit; 0 stands for no current row.
void ReviewFrame::SortBy(unsigned col, bool ascending)
{
    const wxDataViewItem current = m_view->GetCurrentItem();
    const std::uintptr_t number = current.IsOk() ? m_model->NumberOfItem(current) : 0;
    m_model->SortBy(col, ascending);
    KeepCurrent(number);
}

void ReviewFrame::ToggleExpanded(std::size_t g)
{
    m_model->SetExpanded(g, !m_model->IsExpanded(g));
    // Builds the number of a group's row: group 3 gives 7 and group 0 gives 1. The low bit set
    // means it is never 0, which KeepCurrent takes as no row.
    KeepCurrent((g << 1) | 1);
}

// Finds the row again from its number and brings it into view. A group or file the model gives no
// valid item for is passed over, leaving the selection as it is.
void ReviewFrame::KeepCurrent(std::uintptr_t number)
{
    if (number == 0)
        return;
    const std::size_t index = ReviewModel::IndexOfNumber(number);
    const wxDataViewItem item =
        ReviewModel::IsGroupNumber(number) ? m_model->GroupItem(index) : m_model->FileItem(index);
    if (!item.IsOk())
        return;
    m_view->Select(item);
    m_view->SetCurrentItem(item);
    m_view->EnsureVisible(item);
}

// The two kinds of nothing must stay apart for callers: an empty list means every group, while
// nullopt means do nothing.
std::optional<std::vector<std::size_t>> ReviewFrame::RuleGroups()
{
    // A rule reaches only groups the person can see: the selected ones when asked, else
    // those the filter shows (all of them, an empty list, when there is no filter).
    std::vector<std::size_t> groups;
    if (m_selectedOnly->IsChecked())
    {
        wxDataViewItemArray selected;
        m_view->GetSelections(selected);
        groups = m_model->GroupsOf(selected);
    }
    else if (!m_filter->IsEmpty())
    {
        groups = m_model->ShownGroups();
    }
    else
    {
        return groups;
    }
    // Without this check, a rule limited to the selected groups with none selected would pass on
    // an empty list and so change every group.
    if (groups.empty())
    {
        Say(m_selectedOnly->IsChecked() ? "Select the groups to mark first." : "No group matches the filter.");
        return std::nullopt;
    }
    return groups;
}

void ReviewFrame::MarkAllBut(KeepRule rule)
{
    if (const std::optional<std::vector<std::size_t>> groups = RuleGroups())
        AfterMarks(m_model->MarkAllBut(rule, *groups).leftAsTheyWere);
}

void ReviewFrame::MarkAllButIn(const std::string& folder)
{
    if (const std::optional<std::vector<std::size_t>> groups = RuleGroups())
        AfterMarks(m_model->MarkAllButIn(folder, *groups));
}

void ReviewFrame::InvertMarks()
{
    if (const std::optional<std::vector<std::size_t>> groups = RuleGroups())
        AfterMarks(m_model->Invert(*groups));
}

void ReviewFrame::ClearMarks()
{
    if (const std::optional<std::vector<std::size_t>> groups = RuleGroups())
    {
        // Clearing can only leave more files to keep, so no group is ever refused and the count
        // passed on is 0.
        m_model->Clear(*groups);
        AfterMarks(0);
    }
}

// The count is of groups a rule could not change without marking every file they keep. At zero, an
// empty text wipes the message of an earlier command.
void ReviewFrame::AfterMarks(std::size_t leftAsTheyWere)
{
    ShowTotals();
    if (leftAsTheyWere == 0)
        Say(wxString());
    else if (leftAsTheyWere == 1)
        Say("1 group was left as it was, to keep a file.");
    else
        Say(wxString::Format("%zu groups were left as they were, to keep a file each.", leftAsTheyWere));
}

void ReviewFrame::AfterCleanUp(std::size_t resolved)
{
    if (resolved == 0)
        Say(wxString());
    else if (resolved == 1)
        Say("1 group was resolved.");
    else
        Say(wxString::Format("%s groups were resolved.", GroupedNumber(resolved)));
}

// The whole selection goes to the model in one call, which gives back a single refusal to show.
// The totals are refreshed whether or not there is one.
void ReviewFrame::ToggleSelected()
{
    wxDataViewItemArray selected;
    m_view->GetSelections(selected);
    const Trouble refusal = m_model->Toggle(selected);
    ShowTotals();
    Say(refusal ? wxString::FromUTF8(refusal->text) : wxString());
}

// One marked file on a capable file system is enough, so the search stops at the first. The answer
// for a device comes from the first marked file met on it and is kept for as long as the window
// lives.
bool ReviewFrame::MarkedCanShare()
{
    if (m_selection->MarkedFiles() == 0)
        return false;
    // Asked on every menu update: each file system is asked once, by device.
    for (std::size_t f = 0; f < m_selection->FileCount(); ++f)
    {
        if (!m_selection->IsMarked(f))
            continue;
        const ReportedFile& file = m_selection->File(f);
        auto known = m_canShare.find(file.key.id.device);
        if (known == m_canShare.end())
            known = m_canShare.emplace(file.key.id.device, FileSystemCanShare(file.path)).first;
        if (known->second)
            return true;
    }
    return false;
}

// The group count covers what the filter shows, but the marked files and bytes cover the whole
// selection: marks in groups hidden by the filter still count here, and CleanUpMarked still acts
// on them.
void ReviewFrame::ShowTotals()
{
    const std::size_t groups = m_model->ShownGroups().size();
    SetStatusText(wxString::Format(groups == 1 ? "%zu group, %s marked, %s to free" : "%zu groups, %s marked, %s to free",
                                   groups, FileCount(m_selection->MarkedFiles()), ByteSizeText(m_selection->MarkedBytes())),
                  0);
}

void ReviewFrame::Say(const wxString& word) { SetStatusText(word, 1); }

wxString ReviewFrame::StatusText(int field) const { return GetStatusBar()->GetStatusText(field); }

// The current row must be a file and also be selected; a group row or a current row that was
// deselected gives null. Use the pointer at once, since Search Again replaces the selection it
// comes from.
const ReportedFile* ReviewFrame::SelectedFile() const
{
    const wxDataViewItem item = m_view->GetCurrentItem();
    if (!item.IsOk() || m_model->IsGroup(item) || !m_view->IsSelected(item))
        return nullptr;
    return &m_selection->File(m_model->IndexOf(item));
}

// Space and Delete end here; other keys must be skipped, or arrows, Enter and menu shortcuts would
// stop working in the list.
void ReviewFrame::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_SPACE: ToggleSelected(); break;
    case WXK_DELETE: CleanUpMarked(CleanUpJob::Action::Trash); break;
    default: event.Skip(); break;
    }
}

void ReviewFrame::OnClose(wxCloseEvent& event)
{
    // A clean-up is stopped (the copy being checked stays where it is), and the window
    // closes once it has ended.
    if (m_session->PutOffClose(event))
        return;
    // Reached only when the window really closes, so a close that was put off writes nothing.
    // Skipping the event then lets the default handler destroy the window.
    SavePreferences();
    event.Skip();
}

// Needs the menus and columns to exist already. A missing size reads as 0 and fails the test
// below, so the constructor's 1220 by 680 stays; both width and height must pass for either to be
// used.
void ReviewFrame::LoadPreferences()
{
    wxFileConfig config = OpenPreferences();
    const int width = config.ReadLong("REVIEW/WIDTH", 0);
    const int height = config.ReadLong("REVIEW/HEIGHT", 0);
    if (width > 200 && height > 150)
        SetSize(width, height);
    ShowDetails(config.ReadBool("REVIEW/DETAILS", false));
    wxStringTokenizer widths(config.Read("REVIEW/COLUMN_WIDTHS", ""), ",");
    for (unsigned col = 0; col < m_view->GetColumnCount() && widths.HasMoreTokens(); ++col)
    {
        // Each token belongs to the column at its position, even when it is unusable: "50,x,250"
        // sets columns 0 and 2 and leaves column 1 at its default. Values outside 20 to 4000 are
        // passed over in the same way.
        long value = 0;
        if (widths.GetNextToken().ToLong(&value) && value >= 20 && value <= 4000)
            m_view->GetColumn(col)->SetWidth(static_cast<int>(value));
    }
}

void ReviewFrame::SavePreferences()
{
    const wxFileName file = PreferencesFile();
    if (!file.DirExists())
    {
        wxLogNull quiet;  // nothing is said when the window's size cannot be kept
        wxFileName::Mkdir(file.GetPath(), 0777, wxPATH_MKDIR_FULL);
    }
    wxFileConfig config = OpenPreferences(file);
    const wxSize size = GetSize();
    config.Write("REVIEW/WIDTH", size.GetWidth());
    config.Write("REVIEW/HEIGHT", size.GetHeight());
    wxString widths;
    // Writes the widths by position, such as "50,190,250", with no column names. Changing the
    // order or number of columns would give stored widths to the wrong ones.
    for (unsigned col = 0; col < m_view->GetColumnCount(); ++col)
        widths += wxString::Format(col ? ",%d" : "%d", m_view->GetColumn(col)->GetWidth());
    config.Write("REVIEW/COLUMN_WIDTHS", widths);
    config.Write("REVIEW/DETAILS", m_details->IsShown());
    config.Flush();
}
