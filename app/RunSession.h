// SPDX-License-Identifier: MIT
// One long job of the desktop program on a thread of its own, with the modal
// progress dialog over a window: the job reports its step and percentage and
// polls for cancel (RunObserver); the dialog shows them every 100 ms and its
// Cancel button asks the job to stop. When the job has returned, its thread is
// joined, the dialog closed, and its outcome handed to the caller on the GUI
// thread. What the outcome means, and what the window does with it, is the
// caller's: a session only runs, shows progress, cancels and ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "engine/run/RunSteps.h"
#include "engine/run/WorkerReceiver.h"

class wxCloseEvent;
class wxCursor;
class wxGenericProgressDialog;
class wxTopLevelWindow;

class RunSession : public wxEvtHandler, public RunObserver
{
public:
    // The dialog is modal over `parent`, which must outlive the session; the
    // cursor is shown while a job runs.
    RunSession(wxTopLevelWindow* parent, const wxCursor* busyCursor);
    // A job still running is cancelled and waited for; its outcome is dropped.
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Runs `work` on a new thread, reporting to this session. Once it has
    // returned, `ended` gets its outcome on the GUI thread, after the thread is
    // joined and the dialog is gone; `ended` may start the next job. False, with
    // nothing shown, when the thread cannot be started (which is logged).
    template <class Outcome>
    bool Start(std::function<Outcome(RunObserver&)> work, std::function<void(Outcome)> ended)
    {
        // Written on the job's thread, read only after that thread is joined.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        return StartThread(
            [work = std::move(work), outcome](RunObserver& observer) { outcome->emplace(work(observer)); },
            [ended = std::move(ended), outcome] { ended(std::move(**outcome)); });
    }

    // From Start until `ended` is called.
    bool IsRunning() const { return m_dialog != nullptr; }
    void RequestCancel() { m_cancelRequested = true; }
    // Cancels the job and handles its end here and now, for a window that has to
    // close without waiting for the event loop.
    void CancelAndWait();
    // For the close handler of the window the dialog is modal over: the job's end comes
    // to that window, so a job still running is cancelled first. The close is put off
    // (vetoed, true) where it may be, and made once the job's end has been handed over;
    // else the job is waited for here.
    bool PutOffClose(wxCloseEvent& event);
    // Whether the window closes once the job's end is handed over: the ending need not
    // show the outcome of a job cancelled by the close.
    bool ClosingAfterJob() const { return m_closeAfterJob; }

    // RunObserver, called on the job's threads.
    void SetWorkerProgress(const RunProgress& progress) override;
    bool IsCancelRequested() override { return m_cancelRequested; }

private:
    friend class RunSessionProbe;  // the tests hold the job at its next report

    bool StartThread(std::function<void(RunObserver&)> work, std::function<void()> ended);
    void OnTimer(wxTimerEvent& event);
    void OnThreadEnd(wxThreadEvent& event);
    void End();

    wxTopLevelWindow* const m_parent;
    const wxCursor* const m_busyCursor;

    // The job's latest report, written on its thread and read by the timer; the
    // lock is held only to copy it, so a reader sees the step and percentage of
    // one report together. No step before the first report.
    struct Progress
    {
        std::optional<Step> step;
        int percent = 0;
    };
    wxCriticalSection m_progressLock;
    Progress m_progress;

    // Set on the GUI thread, polled by the job per file and per block.
    std::atomic<bool> m_cancelRequested{false};

    std::unique_ptr<wxThread> m_thread;                 // until its end event
    std::unique_ptr<wxGenericProgressDialog> m_dialog;  // while a job runs
    std::optional<wxBusyCursor> m_busy;
    wxTimer m_timer;
    std::function<void()> m_ended;  // hands the outcome over

    bool m_inProgressUpdate = false;  // inside the dialog's Update, which yields
    bool m_closeAfterJob = false;     // the window was closed while the job ran
};
