// SPDX-License-Identifier: MIT
// The main window: the search job's inputs, EXECUTE and QUIT, the end of a run
// (summary, result viewer, notification) and the remembered folders. The run
// itself, its thread and its progress dialog, is a RunSession's.
//   MainFrame.cpp             construction, event table, close, About
//   MainFrameLayout.cpp       controls and sizers
//   MainFrameMenu.cpp         the menu bar: review, open a report, quit, About
//   MainFrameBrowse.cpp       the two Browse buttons
//   MainFrameRun.cpp          EXECUTE, end of run, result viewer, notification
//   MainFramePreferences.cpp  the settings file
#pragma once

#include <memory>
#include <optional>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/string.h>

#include "app/RunSession.h"
#include "engine/job/SearchJob.h"
#include "engine/report/SearchResult.h"
#include "engine/run/RunOutcome.h"

class wxButton;
class wxCheckBox;
class wxContextMenuEvent;
class wxNotificationMessage;
class wxPanel;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

class MainFrame : public wxFrame
{
public:
    MainFrame();
    ~MainFrame() override;

    // The searches' run control.
    RunSession& Session() { return m_session; }

private:
    friend class MainFrameTest;

    bool CreateFrame();
    void CreateControls();
    void AddAboutCommand();
    void CreateMenuBar();
    void OnReviewLastSearch(wxCommandEvent& event);
    void OnOpenReport(wxCommandEvent& event);

    void OnBrowseStartFolder(wxCommandEvent& event);
    void OnBrowseOutputFile(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShow(wxShowEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnMessage(wxCommandEvent& event);

    // The session's end of a search; nothing when its worker could not be started.
    void EndRun(std::optional<RunOutcome> outcome);
    void OpenResult();
    void ReturnFocus();
    // Shows `text` as a desktop notification; without a notification service it
    // is logged at `fallbackLevel`.
    void DoNotify(wxString text, wxLogLevel fallbackLevel = wxLOG_Warning);

    bool LoadPreferences();
    void SavePreferences();

    wxString m_lastStartFolder;
    wxString m_lastOutputFolder;

    wxPanel* m_panel = nullptr;
    wxButton* m_browseStartButton = nullptr;
    wxTextCtrl* m_startFolderText = nullptr;
    wxCheckBox* m_subFoldersCheck = nullptr;
    wxCheckBox* m_hiddenCheck = nullptr;
    wxCheckBox* m_filespecCheck = nullptr;
    wxTextCtrl* m_filespecText = nullptr;
    wxStaticText* m_filespecNote = nullptr;
    wxButton* m_browseOutputButton = nullptr;
    wxTextCtrl* m_outputFileText = nullptr;
    wxStdDialogButtonSizer* m_buttonSizer = nullptr;
    wxButton* m_executeButton = nullptr;
    wxButton* m_quitButton = nullptr;

    // The search job, bound to the controls; the worker gets a copy when a run starts.
    SearchJob m_job;
    std::unique_ptr<wxNotificationMessage> m_notification;

    RunSession m_session;
    // The groups the last search found, for Review Last Search; null when it found
    // none (or was cancelled, or failed).
    std::optional<SearchResult> m_lastResult;  // of the last search that found groups
    // How the last run ended, until it has been shown.
    std::optional<RunOutcome> m_outcome;

    wxDECLARE_EVENT_TABLE();
};
