// SPDX-License-Identifier: MIT
// The search window: several folders, each searched for copies or a reference, the
// command line's options, and a search whose groups go straight into a review window.
// What it asks for is remembered in the preference file. The run is a RunSession's,
// the job and its checks the engine's (SearchSettings::MakeJob).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <wx/frame.h>

#include "app/search/SearchSettings.h"
#include "engine/run/RunOutcome.h"

class RunSession;
class wxCheckBox;
class wxChoice;
class wxDataViewListCtrl;
class wxEditableListBox;
class wxFileDropTarget;
class wxSpinCtrl;
class wxTextCtrl;
class ReviewFrame;

class SearchFrame : public wxFrame
{
public:
    // Reviews open as children of `parent`'s (null: top-level windows of their own), so
    // that closing this window leaves them open.
    explicit SearchFrame(wxWindow* parent);
    ~SearchFrame() override;

    // Adds each folder, by the engine's rules (one that cannot be opened, or that is in
    // the list already, is refused with why); as searched for copies. The drop target,
    // the folder chooser and the typed path all come here. False when one was refused.
    bool AddFolders(const std::vector<wxString>& folders);
    // The settings as the controls hold them, and shown in them.
    SearchSettings Settings() const;
    void ShowSettings(const SearchSettings& settings);
    // Starts the search; false, with why, when its job is refused.
    bool StartSearch();

    // What the window's parts are, for the desktop's tests.
    wxDataViewListCtrl* FolderList() { return m_folders; }
    wxFileDropTarget* DropTarget() { return m_dropTarget; }
    RunSession& Session() { return *m_session; }
    // The review the last search opened, while it is open.
    ReviewFrame* LastReview() const;

private:
    void CreateControls();
    void AddTyped();
    void ChooseFolder();
    void RemoveSelected();
    void SearchEnded(const SearchJob& job, std::optional<RunOutcome> outcome);
    void SavePreferences() const;
    void OnClose(wxCloseEvent& event);

    wxDataViewListCtrl* m_folders = nullptr;
    std::vector<wxString> m_paths;  // each row's folder, as given
    wxFileDropTarget* m_dropTarget = nullptr;  // owned by the list
    wxTextCtrl* m_typed = nullptr;
    wxCheckBox* m_subFolders = nullptr;
    wxCheckBox* m_hidden = nullptr;
    wxCheckBox* m_useFilespec = nullptr;
    wxTextCtrl* m_filespec = nullptr;
    wxEditableListBox* m_excludes = nullptr;
    struct BoundControls
    {
        wxCheckBox* use = nullptr;
        wxSpinCtrl* number = nullptr;
        wxChoice* unit = nullptr;
    };
    BoundControls m_atLeast, m_atMost;
    wxCheckBox* m_oneFileSystem = nullptr;
    wxCheckBox* m_searchTrash = nullptr;
    wxCheckBox* m_digestCache = nullptr;

    std::unique_ptr<RunSession> m_session;
    wxWindowID m_lastReview = wxID_NONE;
};
