// SPDX-License-Identifier: MIT
// The review window: the groups of one result in a tree, the marks a person sets on
// the copies to clear, and the clean-up of the marked files through the engine, with
// the same checks as the command line's.
//   ReviewFrame.cpp         window, menus, marks, status bar, preferences
//   ReviewFrameActions.cpp  Move to Trash and its undo, Replace by Hard Links, open,
//                           Show in Folder
//   ReviewFrameSearch.cpp   Search Again, Save Report As
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/dataview.h>
#include <wx/frame.h>

#include "app/review/ReviewModel.h"
#include "engine/job/CleanUpJob.h"
#include "engine/job/SearchJob.h"
#include "engine/report/SearchResult.h"
#include "engine/run/CleanUp.h"
#include "engine/run/RestoreFromTrash.h"
#include "engine/run/RunOutcome.h"

class DetailsPane;
class RunSession;
class wxTextCtrl;

// "1 file", "3,412 files".
wxString FileCount(std::uint64_t count);

class ReviewFrame : public wxFrame
{
public:
    // `title` names what is reviewed: the report's file name, or "Last search". The
    // result's job is what Search Again runs anew; Save Report As writes its facts with
    // the groups as they stand.
    ReviewFrame(wxWindow* parent, const wxString& title, SearchResult result);
    ~ReviewFrame() override;

    // What the window's parts are, for the desktop's tests.
    ReviewModel& Model() { return *m_model; }
    wxDataViewCtrl* View() { return m_view; }
    DetailsPane* Details() { return m_details; }
    // Shows or hides the details of the selected file.
    void ShowDetails(bool shown);
    wxTextCtrl* Filter() { return m_filter; }
    RunSession* Session() { return m_session.get(); }
    wxString StatusText(int field = 0) const;

    // The window's commands, as its menus and keys give them. Each rule applies to the
    // groups RuleGroups() gives.
    void MarkAllBut(KeepRule rule);
    void MarkAllButIn(const std::string& folder);
    void InvertMarks();
    void ClearMarks();
    // Toggles the marks of the selected files.
    void ToggleSelected();
    // Asks, then cleans up the marked files on a worker thread with a progress dialog:
    // moved to the trash, replaced by hard links, or sharing the kept file's storage.
    void CleanUpMarked(CleanUpJob::Action action);
    void OpenSelected();
    void ShowSelectedInFolder();
    // Puts back what the window's last Move to Trash moved, each file checked (its name
    // free, the file in the trash the one moved, the trash information Twinlode's); a
    // file that cannot go back stays in the trash, and the box after says why.
    void UndoMoveToTrash();
    // Writes the groups as they stand after the clean-ups to `path`, in the format its
    // extension chooses, through the engine's writers; false, with why shown, when it
    // cannot.
    bool SaveReport(const wxString& path, PageOrientation orientation = PageOrientation::Portrait);
    // Runs the window's search again and shows its groups, with the marks of the files
    // unchanged since (CleanSelection::KeepMarksOf).
    void SearchAgain();

private:
    void CreateMenus();
    void SortBy(unsigned col, bool ascending);
    void ToggleExpanded(std::size_t g);
    // Selects the row of a group or file (its number, see ReviewModel) after the rows moved.
    void KeepCurrent(std::uintptr_t number);
    void CreateControls();
    // Shows `groups` in place of the groups shown, with the marks of unchanged files.
    void ShowGroups(std::shared_ptr<const ResultGroups> groups);
    // Hooks the model to the control's rows in sight and clicks.
    void ConnectModel();
    void SearchEnded(std::optional<RunOutcome> outcome);
    void ChooseAndSaveReport();
    // The groups a rule applies to: an empty list for every group; nothing when none
    // would be reached (which is said).
    std::optional<std::vector<std::size_t>> RuleGroups();
    void AfterMarks(std::size_t leftAsTheyWere);
    // After a clean-up: says how many groups it resolved.
    void AfterCleanUp(std::size_t resolved);
    void ShowTotals();
    // Whether a marked file lies on a file system that can share storage.
    bool MarkedCanShare();
    void Say(const wxString& word);
    const ReportedFile* SelectedFile() const;
    void CleanUpEnded(CleanUpJob::Action action, const CleanUpOutcome& outcome);
    void UndoEnded(const RestoreOutcome& outcome);

    void LoadPreferences();
    void SavePreferences();

    void OnKey(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    SearchResult m_result;  // its groups are those first shown
    std::unordered_map<std::uint64_t, bool> m_canShare;  // by device
    // What the last Move to Trash moved, for its undo; empty once undone.
    std::vector<FileOutcome> m_lastTrashed;
    // The model shows the selection; Search Again replaces both.
    std::unique_ptr<CleanSelection> m_selection;
    wxObjectDataPtr<ReviewModel> m_model;
    wxDataViewCtrl* m_view = nullptr;
    wxTextCtrl* m_filter = nullptr;
    DetailsPane* m_details = nullptr;  // shown from the View menu
    wxMenuItem* m_selectedOnly = nullptr;
    std::unique_ptr<RunSession> m_session;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
