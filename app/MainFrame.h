// SPDX-License-Identifier: MIT
// The main window: the search job's inputs, EXECUTE and QUIT, the run control
// (progress dialog, end of run) and the remembered folders.
//   MainFrame.cpp             construction, event table, close, About
//   MainFrameLayout.cpp       controls and sizers
//   MainFrameBrowse.cpp       the two Browse buttons
//   MainFrameRun.cpp          EXECUTE, worker start, progress, cancel, end of run,
//                             result viewer, notification
//   MainFramePreferences.cpp  the settings file
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "engine/run/WorkerThread.h"

class wxButton;
class wxCheckBox;
class wxContextMenuEvent;
class wxGenericProgressDialog;
class wxNotificationMessage;
class wxPanel;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

class MainFrame : public wxFrame, public WorkerReceiver
{
public:
    MainFrame();
    ~MainFrame() override;

    // WorkerReceiver, called on the worker thread.
    void SetWorkerProgress(const RunProgress& progress) override;
    bool IsCancelRequested() override;
    // Stores the outcome and queues the end event (wxEVT_THREAD, ID_WORKER_EVENT,
    // payload -1) to this window.
    void RunEnded(RunOutcome outcome) override;

private:
    friend class MainFrameTest;

    bool CreateFrame();
    void CreateControls();
    void AddAboutCommand();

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
    void OnTimer(wxTimerEvent& event);
    void OnWorkerEvent(wxThreadEvent& event);
    void OnMessage(wxCommandEvent& event);

    bool StartWorker();
    void JoinWorker();
    void EndRun();
    void RequestCancel();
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

    // The worker's latest report, stored on the worker thread and read by the
    // progress timer. Each lock guards the one field below it and is held only to
    // copy it; both are taken text lock first, so that a reader sees the text and
    // percentage of one report together.
    wxCriticalSection m_progressTextLock;
    wxString m_progressText;  // the status line of the step the worker is in
    wxGenericProgressDialog* m_progressDialog = nullptr;  // non-null while a run is going
    // Set on the GUI thread, polled by the worker per file and per block.
    std::atomic<bool> m_cancelRequested{false};
    int m_progressPercent = 0;
    wxCriticalSection m_progressPercentLock;
    wxTimer m_progressTimer;

    // How the last run ended: stored on the worker thread before the end event is
    // queued, read only after that event has joined the worker, so it needs no lock.
    // Empty once the outcome has been shown.
    std::optional<RunOutcome> m_outcome;

    std::unique_ptr<WorkerThread> m_worker;  // the run's thread, until its end event

    bool m_inProgressUpdate = false;  // inside the dialog's Update, which yields
    bool m_closeAfterRun = false;     // the window was closed while a run was going

    wxDECLARE_EVENT_TABLE();
};
