// SPDX-License-Identifier: MIT
#include "app/search/SearchFrame.h"

#include <iterator>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/editlbox.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"
#include "app/PreferencesFile.h"
#include "app/RunSession.h"
#include "app/ShowRunOutcome.h"
#include "app/review/ReviewFrame.h"
#include "app/ui/Resources.h"
#include "engine/job/SearchFolders.h"
#include "engine/run/RunToEnd.h"

namespace
{
// Builds the search window, keeps its folder list and runs the search it describes. Folders reach
// the list through AddFolders, from a drop, the folder dialog or the typed path, while saved
// settings fill it directly through ShowSettings. A row shows only a display form, so its real
// path sits at the same index in m_paths, and a change to one has to be made to the other.
// StartSearch turns the controls into a SearchJob for the run session; when the run ends,
// SearchEnded opens a review window if there are groups. Settings are saved when a search starts
// and when the window closes.
enum FolderColumn : unsigned { kFolderPath, kFolderRole };
// Indexed by the reference flag: 0 is "Search", 1 is "Reference". The text is also the stored
// value of the role cell, which Settings compares with kRoles[1], so display and meaning change
// together.
const wxString kRoles[] = {"Search", "Reference"};

// Folders dragged from a file manager (text/uri-list) are added as if chosen.
class FolderDropTarget : public wxFileDropTarget
{
public:
    explicit FolderDropTarget(SearchFrame& frame) : m_frame(frame) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        // The result is false as soon as one folder is refused, even if others were added: of
        // three dropped folders with one refused, two rows appear and false is returned.
        return m_frame.AddFolders(std::vector<wxString>(names.begin(), names.end()));
    }

private:
    SearchFrame& m_frame;
};

// A folder as the list shows it; the path itself is the row's data.
wxVector<wxVariant> FolderRow(const wxString& path, bool reference)
{
    // The values must stand in FolderColumn order, one for each column of the list, because the
    // list control takes a row by position.
    wxVector<wxVariant> row;
    row.push_back(zsFileCommon::DisplayName(path, zsFileCommon::NameForm::Visible));
    row.push_back(kRoles[reference ? 1 : 0]);
    return row;
}

void Refuse(wxWindow* parent, const wxString& why)
{
    wxMessageBox(why, "New Search", wxOK | wxICON_WARNING, parent);
}
} // namespace

// The order matters: the controls have to exist before ShowSettings can fill them.
SearchFrame::SearchFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "New Search - Twinlode"), m_session(std::make_unique<RunSession>(this, wxHOURGLASS_CURSOR))
{
    SetIcons(Resources::ProgramIcons());
    CreateControls();
    wxFileConfig config = OpenPreferences();
    ShowSettings(SearchSettings::Load(config));
    Bind(wxEVT_CLOSE_WINDOW, &SearchFrame::OnClose, this);
}

// The session, a member, stops and joins a search still running before the window goes.
SearchFrame::~SearchFrame() = default;

void SearchFrame::CreateControls()
{
    auto* panel = new wxPanel(this);
    auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Folders");
    // Controls inside the box are made children of the static box itself, not of the panel, as
    // wxStaticBoxSizer expects.
    wxWindow* folderParent = folderBox->GetStaticBox();
    m_folders = new wxDataViewListCtrl(folderParent, wxID_ANY, wxDefaultPosition, wxSize(-1, 150),
                                       wxDV_MULTIPLE | wxDV_ROW_LINES);
    wxDataViewColumn* path = m_folders->AppendTextColumn("Folder", wxDATAVIEW_CELL_INERT, 480, wxALIGN_LEFT,
                                                         wxDATAVIEW_COL_RESIZABLE);
    // A long path loses its middle, so both its start and the folder's own name stay readable.
    path->GetRenderer()->EnableEllipsize(wxELLIPSIZE_MIDDLE);
    // The role is edited in place and lives only in this cell; m_paths holds no role, so Settings
    // has to read it back from the list.
    m_folders->AppendColumn(
        new wxDataViewColumn("Role", new wxDataViewChoiceRenderer(wxArrayString(2, kRoles), wxDATAVIEW_CELL_EDITABLE),
                             kFolderRole, 120, wxALIGN_LEFT),
        "string");
    m_dropTarget = new FolderDropTarget(*this);
    m_folders->SetDropTarget(m_dropTarget);

    auto* add = new wxButton(folderParent, wxID_ANY, "&Add Folder...");
    auto* remove = new wxButton(folderParent, wxID_REMOVE, "&Remove");
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    listButtons->Add(add, 0, wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(remove, 0, wxEXPAND);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    listRow->Add(m_folders, 1, wxEXPAND | wxRIGHT, 6);
    listRow->Add(listButtons, 0);
    // Without wxTE_PROCESS_ENTER the control would send no wxEVT_TEXT_ENTER, and Enter could press
    // the default Search button instead of adding the folder.
    m_typed = new wxTextCtrl(folderParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_typed->SetHint("Type or paste a folder, then press Enter");
    auto* addTyped = new wxButton(folderParent, wxID_ADD, "A&dd");
    auto* typedRow = new wxBoxSizer(wxHORIZONTAL);
    typedRow->Add(m_typed, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    typedRow->Add(addTyped, 0);
    folderBox->Add(new wxStaticText(folderParent, wxID_ANY,
                                    "Copies are sought in every folder; a Reference folder's files are the ones to "
                                    "keep. Drop folders here from a file manager."),
                   0, wxALL, 4);
    folderBox->Add(listRow, 1, wxEXPAND | wxALL, 4);
    folderBox->Add(typedRow, 0, wxEXPAND | wxALL, 4);

    auto* optionBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Options");
    wxWindow* optionParent = optionBox->GetStaticBox();
    m_subFolders = new wxCheckBox(optionParent, wxID_ANY, "Search s&ub-folders");
    m_hidden = new wxCheckBox(optionParent, wxID_ANY, "Include &hidden files and folders");
    m_useFilespec = new wxCheckBox(optionParent, wxID_ANY, "Only &names matching:");
    m_filespec = new wxTextCtrl(optionParent, wxID_ANY);
    m_filespec->SetHint("*.jpg;*.png");
    m_excludes = new wxEditableListBox(optionParent, wxID_ANY,
                                       "Leave out names, or paths below a folder (with /), matching:",
                                       wxDefaultPosition, wxSize(-1, 110));
    // Makes one size row and, as a side effect, stores its three controls in `bound`. It must run
    // for both bounds before the enabling handlers below are attached, since these copy the
    // pointers.
    const auto boundRow = [optionParent](BoundControls& bound, const wxString& label) {
        bound.use = new wxCheckBox(optionParent, wxID_ANY, label);
        bound.number = new wxSpinCtrl(optionParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS, 0, 1000000, 0);
        bound.number->SetMinSize(wxSize(bound.number->GetBestSize().GetWidth() + 40, -1));
        // The entries stand in kSizeUnits order, so the selected index is directly the unit of a
        // SizeBound.
        bound.unit = new wxChoice(optionParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxArrayString(std::size(kSizeUnits), kSizeUnits));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(bound.use, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(bound.number, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(bound.unit, 0, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    m_oneFileSystem = new wxCheckBox(optionParent, wxID_ANY, "Stay on &one file system");
    m_searchTrash = new wxCheckBox(optionParent, wxID_ANY, "Search &trash folders");
    m_digestCache = new wxCheckBox(optionParent, wxID_ANY, "&Keep digests between searches (digest cache)");

    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(m_subFolders, 0, wxRIGHT, 18);
    checks->Add(m_hidden, 0);
    auto* names = new wxBoxSizer(wxHORIZONTAL);
    names->Add(m_useFilespec, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    names->Add(m_filespec, 1, wxALIGN_CENTER_VERTICAL);
    auto* sizes = new wxBoxSizer(wxHORIZONTAL);
    sizes->Add(boundRow(m_atLeast, "&At least"), 0, wxRIGHT, 18);
    sizes->Add(boundRow(m_atMost, "At &most"), 0);
    auto* places = new wxBoxSizer(wxHORIZONTAL);
    places->Add(m_oneFileSystem, 0, wxRIGHT, 18);
    places->Add(m_searchTrash, 0, wxRIGHT, 18);
    places->Add(m_digestCache, 0);
    for (wxSizer* row : {static_cast<wxSizer*>(checks), static_cast<wxSizer*>(names)})
        optionBox->Add(row, 0, wxEXPAND | wxALL, 4);
    optionBox->Add(m_excludes, 1, wxEXPAND | wxALL, 4);
    optionBox->Add(sizes, 0, wxEXPAND | wxALL, 4);
    optionBox->Add(places, 0, wxEXPAND | wxALL, 4);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* search = new wxButton(panel, wxID_OK, "&Search");
    search->SetDefault();
    buttons->SetAffirmativeButton(search);
    buttons->SetCancelButton(new wxButton(panel, wxID_CLOSE, "&Close"));
    buttons->Realize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(folderBox, 1, wxEXPAND | wxALL, 8);
    sizer->Add(optionBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    // The fitted height is kept and only the width is raised to at least 780: a fitted 640 x 700
    // becomes 780 x 700, while a width of 900 stays.
    SetSize(wxSize(std::max(GetSize().GetWidth(), 780), GetSize().GetHeight()));

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFolder(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelected(); });
    addTyped->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddTyped(); });
    m_typed->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { AddTyped(); });
    search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartSearch(); });
    // The button's event travels up to the frame. Close() sends a close event, so the button and
    // Escape go through OnClose just as the title bar does.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    // The update events are sent again and again while the program is idle, so the enabled state
    // follows the list and the check boxes without the code that changes them having to set it.
    remove->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_folders->GetSelectedItemsCount() > 0); });
    search->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_folders->GetItemCount() > 0); });
    m_filespec->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_useFilespec->GetValue()); });
    // The handler captures the check box pointer by value, because the loop variable is gone by
    // the time the handler runs.
    for (BoundControls* bound : {&m_atLeast, &m_atMost})
        for (wxWindow* control : {static_cast<wxWindow*>(bound->number), static_cast<wxWindow*>(bound->unit)})
            control->Bind(wxEVT_UPDATE_UI, [use = bound->use](wxUpdateUIEvent& event) { event.Enable(use->GetValue()); });
    // The frame sees a key here before the focused control does. Delete is taken only while the
    // list has the focus, so it still edits text in the fields, and Skip passes other keys on;
    // without it typing would stop working.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE && m_folders->HasFocus())
            RemoveSelected();
        else if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
}

// Replaces what the controls hold. Rows and m_paths are both rebuilt from settings.folders in the
// same order, which restores the match of row and index.
void SearchFrame::ShowSettings(const SearchSettings& settings)
{
    m_folders->DeleteAllItems();
    for (const SearchFolder& folder : settings.folders)
        m_folders->AppendItem(FolderRow(folder.path, folder.reference));
    m_paths.clear();
    for (const SearchFolder& folder : settings.folders)
        m_paths.push_back(folder.path);
    m_subFolders->SetValue(settings.subFolders);
    m_hidden->SetValue(settings.hidden);
    m_useFilespec->SetValue(settings.useFilespec);
    // ChangeValue sets the text without sending a text event, as SetValue would.
    m_filespec->ChangeValue(settings.filespec);
    wxArrayString excludes;
    for (const wxString& glob : settings.excludes)
        excludes.Add(glob);
    m_excludes->SetStrings(excludes);
    // Pairs the controls of a bound with its value, so both bounds go through the same code;
    // Settings has the same loop in the other direction.
    for (auto [controls, bound] : {std::pair{&m_atLeast, &settings.atLeast}, std::pair{&m_atMost, &settings.atMost}})
    {
        controls->use->SetValue(bound->use);
        controls->number->SetValue(static_cast<int>(bound->number));
        controls->unit->SetSelection(static_cast<int>(bound->unit));
    }
    m_oneFileSystem->SetValue(settings.oneFileSystem);
    m_searchTrash->SetValue(settings.searchTrash);
    m_digestCache->SetValue(settings.digestCache);
}

// The reverse of ShowSettings. The path comes from m_paths and the role from the list's text: a
// row 1 reading "Reference" gives {m_paths[1], true}.
SearchSettings SearchFrame::Settings() const
{
    SearchSettings settings;
    for (unsigned row = 0; row < m_paths.size(); ++row)
        settings.folders.push_back({m_paths[row], m_folders->GetTextValue(row, kFolderRole) == kRoles[1]});
    settings.subFolders = m_subFolders->GetValue();
    settings.hidden = m_hidden->GetValue();
    settings.useFilespec = m_useFilespec->GetValue();
    settings.filespec = m_filespec->GetValue();
    wxArrayString excludes;
    m_excludes->GetStrings(excludes);
    // A line left blank in the editable list is dropped, so no empty pattern is saved or handed to
    // the job.
    for (const wxString& glob : excludes)
        if (!glob.empty())
            settings.excludes.push_back(glob);
    for (auto [controls, bound] : {std::pair{&m_atLeast, &settings.atLeast}, std::pair{&m_atMost, &settings.atMost}})
    {
        bound->use = controls->use->GetValue();
        bound->number = static_cast<unsigned>(controls->number->GetValue());
        // With nothing selected GetSelection gives -1, which becomes 0, the unit "bytes", rather
        // than a huge unsigned index.
        bound->unit = static_cast<unsigned>(std::max(0, controls->unit->GetSelection()));
    }
    settings.oneFileSystem = m_oneFileSystem->GetValue();
    settings.searchTrash = m_searchTrash->GetValue();
    settings.digestCache = m_digestCache->GetValue();
    return settings;
}

// Works on a snapshot of the settings that grows with each accepted folder, so a later folder is
// checked against earlier ones of the same call: dropping one new folder twice adds it once and
// refuses the second. Accepted folders stay even when others are refused.
bool SearchFrame::AddFolders(const std::vector<wxString>& folders)
{
    SearchSettings settings = Settings();
    wxString refusals;
    for (const wxString& folder : folders)
    {
        // The engine's rules, on the list as it would be: one that cannot be opened,
        // or that is in the list already under any name, is refused.
        std::vector<SearchFolder> wanted = settings.folders;
        wanted.push_back({folder, false});
        // This job is thrown away; only the refusal that comes with filling it is wanted.
        SearchJob check;
        if (const std::optional<wxString> refused = SetSearchFolders(check, wanted))
        {
            // Refusals are gathered one to a line and shown in a single message after the loop,
            // not one message box per folder.
            refusals += (refusals.empty() ? "" : "\n") + *refused;
            continue;
        }
        settings.folders = std::move(wanted);
        // The path and its row are appended together, keeping m_paths in step with the list.
        m_paths.push_back(folder);
        m_folders->AppendItem(FolderRow(folder, false));
    }
    if (!refusals.empty())
        Refuse(this, refusals);
    return refusals.empty();
}

// Only a lone "~" or a leading "~/" is replaced: with the home folder /home/u, "~/Photos" becomes
// "/home/u" plus "/Photos", and "~" becomes "/home/u". Something like "~other/x" is taken as it
// stands. Refused text stays in the field so that it can be corrected.
void SearchFrame::AddTyped()
{
    const wxString typed = m_typed->GetValue().Strip(wxString::both);
    if (typed.empty())
        return;
    // A typed "~/Photos" means what it means in a terminal.
    const wxString folder = typed.StartsWith("~/") || typed == "~" ? wxGetHomeDir() + typed.Mid(1) : typed;
    if (AddFolders({folder}))
        m_typed->Clear();
}

void SearchFrame::ChooseFolder()
{
    // Opens at the folder added last, or at the documents folder while the list is empty. Since
    // wxDD_MULTIPLE allows several choices, the result is read with GetPaths, not GetPath.
    wxDirDialog dialog(this, "Add a folder to search", m_paths.empty() ? zsFileCommon::DocumentsFolder() : m_paths.back(),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST | wxDD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    AddFolders(std::vector<wxString>(chosen.begin(), chosen.end()));
}

void SearchFrame::RemoveSelected()
{
    // From the last row up, so that the rows still to remove keep their numbers.
    for (int row = m_folders->GetItemCount() - 1; row >= 0; --row)
        if (m_folders->IsRowSelected(row))
        {
            // The row and its path go at the same index; removing only one would give the later
            // rows the wrong paths.
            m_folders->DeleteItem(static_cast<unsigned>(row));
            m_paths.erase(m_paths.begin() + row);
        }
}

// Returns false without a message while a search is running, as only one runs at a time from this
// window.
bool SearchFrame::StartSearch()
{
    if (m_session->IsRunning())
        return false;
    const SearchSettings settings = Settings();
    SearchJob job;
    if (const std::optional<wxString> refused = settings.MakeJob(job))
    {
        Refuse(this, *refused);
        return false;
    }
    // Reached only once the job was accepted, so a refused search does not save here.
    SavePreferences();
    // Both lambdas hold their own copy of the job. The local is gone when StartSearch returns, and
    // the controls may be changed while the search runs, yet the review still gets the job that
    // was really run.
    return m_session->Start<std::optional<RunOutcome>>(
        [job](RunObserver& observer) { return RunToEnd(job, observer); },
        [this, job](std::optional<RunOutcome> outcome) { SearchEnded(job, std::move(outcome)); });
}

void SearchFrame::SearchEnded(const SearchJob& job, std::optional<RunOutcome> ended)
{
    // When the window is closing once the job is over, no review or message is opened.
    if (m_session->ClosingAfterJob())
        return;
    const RunOutcome* outcome = SearchSummary(ended);
    if (!outcome)
        return;
    // Groups may be null as well as empty, so null is tested first. Either way there is nothing to
    // review, and only the outcome is shown.
    if (!outcome->groups || outcome->groups->empty())
    {
        ShowRunOutcome(*outcome);
        return;
    }
    const std::vector<SearchFolder> folders = job.FoldersSearched();
    // One folder is named in the title; three give "Search of 3 folders".
    const wxString title = folders.size() == 1
                               ? "Search of " + zsFileCommon::DisplayName(folders.front().path,
                                                                          zsFileCommon::NameForm::Visible)
                               : wxString::Format("Search of %zu folders", folders.size());
    auto* review = new ReviewFrame(GetParent(), title,
                                   SearchResult{job, outcome->filesSearched, outcome->skipped, outcome->groups});
    // The id is kept, not the pointer, because the user can close the review at any time and a
    // pointer would then dangle.
    m_lastReview = review->GetId();
    review->Show();
    // What could not be read, after the groups are in sight.
    if (!outcome->logged.empty())
        ShowRunOutcome(*outcome);
}

// Looks the window up by its id, so the answer is null once the review is closed. A later search
// without groups leaves the id alone, and the earlier review is still returned.
ReviewFrame* SearchFrame::LastReview() const
{
    return dynamic_cast<ReviewFrame*>(wxWindow::FindWindowById(m_lastReview));
}

void SearchFrame::SavePreferences() const
{
    const wxFileName file = PreferencesFile();
    if (!file.DirExists())
    {
        wxLogNull quiet;  // the settings are simply not kept then
        // Makes missing parent folders too; the process's umask narrows the 0777.
        wxFileName::Mkdir(file.GetPath(), 0777, wxPATH_MKDIR_FULL);
    }
    // The existing file is opened first and Save replaces only the SEARCH group, so other
    // preferences in it are kept.
    wxFileConfig config = OpenPreferences(file);
    Settings().Save(config);
    config.Flush();
}

// A close that the session puts off returns early, with nothing saved and the window still there.
// Otherwise Skip lets the default handler destroy the frame; without it the window would stay
// open.
void SearchFrame::OnClose(wxCloseEvent& event)
{
    if (m_session->PutOffClose(event))
        return;
    SavePreferences();
    event.Skip();
}
