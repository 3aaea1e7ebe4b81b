// SPDX-License-Identifier: MIT
#include "app/RunSession.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/toplevel.h>

#include "Common/zwxFileCommon.h"

namespace
{
// Runs the job, then tells the session that it has returned: the end event is the
// thread's last act, so joining it after that event takes no longer than its return.
class SessionThread : public wxThread
{
public:
    SessionThread(wxEvtHandler& session, std::function<void()> work)
        : wxThread(wxTHREAD_JOINABLE), m_session(session), m_work(std::move(work))
    {
    }

protected:
    ExitCode Entry() override
    {
        m_work();
        wxQueueEvent(&m_session, new wxThreadEvent(wxEVT_THREAD));
        return nullptr;
    }

private:
    wxEvtHandler& m_session;
    const std::function<void()> m_work;
};

// Marks the time spent inside the progress dialog's Update, which yields to the toolkit.
class UpdateGuard
{
public:
    explicit UpdateGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~UpdateGuard() { m_flag = false; }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    bool& m_flag;
};
} // namespace

RunSession::RunSession(wxTopLevelWindow* parent, const wxCursor* busyCursor)
    : m_parent(parent), m_busyCursor(busyCursor), m_timer(this)
{
    Bind(wxEVT_TIMER, &RunSession::OnTimer, this);
    Bind(wxEVT_THREAD, &RunSession::OnThreadEnd, this);
}

RunSession::~RunSession()
{
    // The thread reports to this session until it returns: it must not outlive it.
    if (m_thread)
    {
        RequestCancel();
        m_thread->Wait(wxTHREAD_WAIT_BLOCK);
    }
}

bool RunSession::StartThread(std::function<void(RunObserver&)> work, std::function<void()> ended)
{
    wxCHECK_MSG(!IsRunning(), false, "a session runs one job at a time");
    // No thread runs yet: no lock needed.
    m_progress = Progress{};
    m_cancelRequested = false;

    auto thread = std::make_unique<SessionThread>(*this, [this, work = std::move(work)] { work(*this); });
    if (thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR)
    {
        wxLogError("Can't create thread!");
        return false;
    }
    m_thread = std::move(thread);
    m_ended = std::move(ended);

    m_busy.emplace(m_busyCursor);
    const int style = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME;
    m_dialog = std::make_unique<wxGenericProgressDialog>(
        "Progress", "Processing...\n\nPlease wait or press [Cancel]\n", 100, m_parent, style);
    m_dialog->SetIcons(m_parent->GetIcons());
    m_timer.StartOnce(100);
    return true;
}

void RunSession::CancelAndWait()
{
    RequestCancel();
    while (IsRunning())
    {
        wxMilliSleep(10);
        wxTheApp->ProcessPendingEvents();
    }
}

bool RunSession::PutOffClose(wxCloseEvent& event)
{
    if (!IsRunning())
        return false;
    RequestCancel();
    if (event.CanVeto())
    {
        m_closeAfterJob = true;
        event.Veto();
        return true;
    }
    CancelAndWait();
    return false;
}

void RunSession::SetWorkerProgress(const RunProgress& progress)
{
    const int percent = ProgressPercent(progress);
    wxCriticalSectionLocker lock(m_progressLock);
    m_progress = Progress{progress.step, percent};
}

void RunSession::OnTimer(wxTimerEvent&)
{
    if (!m_dialog)
        return;
    m_timer.StartOnce(100);
    // A tick that arrives while the dialog is yielding waits for the next one.
    if (m_inProgressUpdate)
        return;

    // Copied out and released before the dialog's Update, which runs the event
    // loop: the job's next report never waits for the screen.
    Progress progress;
    {
        wxCriticalSectionLocker lock(m_progressLock);
        progress = m_progress;
    }
    const wxString status = progress.step ? StepText(*progress.step) : wxString();
    auto message = [this, &status] {
        const wxString text = m_cancelRequested ? "Cancelling...\n" + status + "\nPlease wait\n"
                                                : "Processing...\n" + status + "\nPlease wait or press [Cancel]\n";
        return zsFileCommon::ShownText(text, zsFileCommon::NameForm::Plain);
    };
    // The final 100% is left out: at its maximum the dialog runs a modal loop of
    // its own, in which the end event would destroy it.
    const int value = std::min(progress.percent, 99);
    const wxSize sizeBefore = m_dialog->GetSize();
    bool goOn;
    {
        UpdateGuard inUpdate(m_inProgressUpdate);
        goOn = m_dialog->Update(value, message());
    }
    // Grown to a new line, the dialog would keep its left edge.
    if (m_dialog->GetSize() != sizeBefore)
        m_dialog->CentreOnParent();
    if (!goOn)
    {
        RequestCancel();
        // A cancelled dialog ignores updates; resumed, it can say that the job is
        // stopping, and its Cancel button stays off.
        m_dialog->Resume();
        if (wxWindow* cancel = m_dialog->FindWindow(wxID_CANCEL))
            cancel->Disable();
        UpdateGuard inUpdate(m_inProgressUpdate);
        m_dialog->Update(value, message());
    }
}

void RunSession::OnThreadEnd(wxThreadEvent&)
{
    m_thread->Wait(wxTHREAD_WAIT_BLOCK);
    m_thread.reset();
    End();
}

void RunSession::End()
{
    // Never destroy the dialog from inside its own Update.
    if (m_inProgressUpdate)
    {
        CallAfter(&RunSession::End);
        return;
    }
    m_timer.Stop();
    m_dialog.reset();
    wxWakeUpIdle();
    m_busy.reset();
    // Taken out first: the caller may start the next job from it.
    std::exchange(m_ended, nullptr)();
    if (std::exchange(m_closeAfterJob, false))
        m_parent->Close();
}
