// SPDX-License-Identifier: MIT
// A run as the window sees it: EXECUTE's checks, the worker and its progress
// dialog, cancel, and the end of the run (the outcome shown, the result opened).
#include "app/MainFrame.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"
#include "app/MainApp.h"
#include "app/MainFrameIds.h"
#include "engine/job/OutputChecks.h"
#include "engine/job/ResultFormat.h"

namespace
{
// Every way out of EXECUTE shows what it logged at once.
struct FlushLogOnReturn
{
    ~FlushLogOnReturn() { wxLog::FlushActive(); }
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

void MainFrame::OnOK(wxCommandEvent&)
{
    FlushLogOnReturn flush;
    TransferDataFromWindow();
    if (m_job.startFolder.empty() || m_job.outputFile.empty())
        return;
    if (!OutputChecks::PrepareOutput(
            m_job, [this] { return zsFileCommon::OverwritePrompt(this, m_job.outputFile) == wxID_YES; }))
        return;
    if (ResultFormatOf(m_job.outputFile) == ResultFormat::Pdf)
    {
        wxMessageDialog question(this, "Choose PDF page format:", "Please confirm", wxYES_NO | wxICON_WARNING);
        question.SetIcons(GetIcons());
        question.SetYesNoLabels(_("Portrait"), _("Landscape"));
        m_job.pdfOrientation =
            question.ShowModal() == wxID_YES ? PageOrientation::Portrait : PageOrientation::Landscape;
    }
    wxBeginBusyCursor(&wxGetApp().m_busyCursor);
    StartWorker();
}

bool MainFrame::StartWorker()
{
    auto worker = std::make_unique<WorkerThread>(this, m_job);
    if (worker->Create() != wxTHREAD_NO_ERROR)
    {
        wxLogError("Can't create thread!");
        wxEndBusyCursor();
        return false;
    }

    const int style = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME;
    m_progressDialog = new wxGenericProgressDialog("Progress", "Processing...\n\nPlease wait or press [Cancel]\n",
                                                   100, this, style);
    m_progressDialog->SetIcons(GetIcons());
    // No worker runs yet: no locks needed.
    m_progressText.clear();
    m_progressPercent = 0;
    m_cancelRequested = false;
    m_outcome.reset();

    m_worker = std::move(worker);
    m_worker->Run();

    m_progressTimer.StartOnce(100);
    return true;
}

void MainFrame::JoinWorker()
{
    // The end event is the worker's last act: waiting for it takes no longer than
    // its return, and the window (or the program, closing) never outlives a
    // thread that still runs.
    if (m_worker)
        m_worker->Wait(wxTHREAD_WAIT_BLOCK);
    m_worker.reset();
}

void MainFrame::SetWorkerProgress(const RunProgress& progress)
{
    const wxString text = StepText(progress.step);
    const int percent = ProgressPercent(progress);
    wxCriticalSectionLocker textLock(m_progressTextLock);
    m_progressText = text;
    wxCriticalSectionLocker percentLock(m_progressPercentLock);
    m_progressPercent = percent;
}

bool MainFrame::IsCancelRequested() { return m_cancelRequested; }

void MainFrame::RunEnded(RunOutcome outcome)
{
    m_outcome = std::move(outcome);
    wxThreadEvent event(wxEVT_THREAD, ID_WORKER_EVENT);
    event.SetInt(-1);
    wxQueueEvent(this, event.Clone());
}

void MainFrame::RequestCancel() { m_cancelRequested = true; }

void MainFrame::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    if (!m_progressDialog)
        return;
    m_progressTimer.StartOnce(100);
    // A tick that arrives while the dialog is yielding waits for the next one.
    if (m_inProgressUpdate)
        return;

    // Copied out and released before the dialog's Update, which runs the event
    // loop: the worker's next report never waits for the screen.
    wxString status;
    int percent;
    {
        wxCriticalSectionLocker textLock(m_progressTextLock);
        status = m_progressText;
        wxCriticalSectionLocker percentLock(m_progressPercentLock);
        percent = m_progressPercent;
    }
    auto message = [this, &status] {
        const wxString text = m_cancelRequested ? "Cancelling...\n" + status + "\nPlease wait\n"
                                                : "Processing...\n" + status + "\nPlease wait or press [Cancel]\n";
        return zsFileCommon::ShownText(text, zsFileCommon::NameForm::Plain);
    };
    // The final 100% is left out: at its maximum the dialog runs a modal loop of
    // its own, in which the end event would destroy it.
    const int value = std::min(percent, 99);
    const wxSize sizeBefore = m_progressDialog->GetSize();
    bool goOn;
    {
        UpdateGuard inUpdate(m_inProgressUpdate);
        goOn = m_progressDialog->Update(value, message());
    }
    // Grown to a new line, the dialog would keep its left edge.
    if (m_progressDialog->GetSize() != sizeBefore)
        m_progressDialog->CentreOnParent();
    if (!goOn)
    {
        RequestCancel();
        // A cancelled dialog ignores updates; resumed, it can say that the run is
        // stopping, and its Cancel button stays off.
        m_progressDialog->Resume();
        if (wxWindow* cancel = m_progressDialog->FindWindow(wxID_CANCEL))
            cancel->Disable();
        UpdateGuard inUpdate(m_inProgressUpdate);
        m_progressDialog->Update(value, message());
    }
}

// The end of a run: the end event closes the dialog, and the next idle time shows
// the outcome and opens the result, outside any handler of the run.
void MainFrame::OnWorkerEvent(wxThreadEvent&)
{
    JoinWorker();
    EndRun();
}

void MainFrame::EndRun()
{
    // Never destroy the dialog from inside its own Update.
    if (m_inProgressUpdate)
    {
        CallAfter(&MainFrame::EndRun);
        return;
    }
    m_progressTimer.Stop();
    if (m_progressDialog)
    {
        delete m_progressDialog;
        m_progressDialog = nullptr;
        wxWakeUpIdle();
        // The summary box follows at once: a desktop without notifications needs
        // no second box in front of it.
        DoNotify("Execution complete.", wxLOG_Info);
    }
    if (wxIsBusy())
        wxEndBusyCursor();
    if (m_closeAfterRun)
    {
        // Closed during the run: the cancelled run's outcome is not shown.
        m_outcome.reset();
        Close();
    }
    else if (!m_outcome)
    {
        ReturnFocus();  // no summary box follows to hand the focus back
    }
    wxLog::FlushActive();
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_progressDialog || !m_outcome)
        return;
    wxLog::FlushActive();
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_MESSAGE));
}

void MainFrame::OnMessage(wxCommandEvent&)
{
    // The outcome is the worker's until its end event has removed the dialog.
    if (m_progressDialog || !m_outcome)
        return;

    // Taken out before anything is shown: a message box runs a nested event loop
    // whose idle events would otherwise show this outcome and open the result again.
    const RunOutcome outcome = *std::exchange(m_outcome, std::nullopt);
    const wxString headline = zsFileCommon::ShownText(outcome.Headline(), zsFileCommon::NameForm::Plain);
    if (outcome.logged.empty())
    {
        wxLogMessage("%s", headline);
    }
    else
    {
        // What went wrong first, each record as one error; the headline after them.
        for (const RunOutcome::Message& message : outcome.logged)
            wxLogError("%s", zsFileCommon::ShownText(message.text, zsFileCommon::NameForm::Plain));
        wxLogError("%s", headline);
    }
    wxLog::FlushActive();

    OpenResult();
    wxLog::FlushActive();
    ReturnFocus();
}

void MainFrame::ReturnFocus()
{
    // The progress dialog disabled this window and took the focus with it; GTK
    // gives the window back without a focused control, and F1 would do nothing.
    Raise();
    if (!FindFocus() || !IsDescendant(FindFocus()))
        m_executeButton->SetFocus();
}

void MainFrame::OpenResult()
{
    const wxString& result = m_job.outputFile;
    if (!wxFileExists(result))
        return;
    // An HTML page, .htm or .html, is read in the browser.
    const bool opened = ResultFormatOf(result) == ResultFormat::Htm ? wxLaunchDefaultBrowser(result)
                                                                    : wxLaunchDefaultApplication(result);
    if (!opened)
        zsFileCommon::DefaultViewerFailMessage(result);
}

void MainFrame::DoNotify(wxString text, wxLogLevel fallbackLevel)
{
    if (m_notification)
    {
        m_notification->SetMessage(text);
        m_notification->SetFlags(wxICON_WARNING);
        if (m_notification->Show(5))
            return;
    }
    // No notification service on this desktop: the text goes to the log instead.
    wxLogGeneric(fallbackLevel, "%s", text);
}
