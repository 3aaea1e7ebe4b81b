// SPDX-License-Identifier: MIT
// A search as the window sees it: EXECUTE's checks, the run handed to the session,
// and the end of the run (the outcome shown, the result opened).
#include "app/MainFrame.h"

#include <optional>
#include <utility>

#include <wx/button.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"
#include "app/AskPageOrientation.h"
#include "app/MainApp.h"
#include "app/MainFrameIds.h"
#include "app/ShowRunOutcome.h"
#include "engine/job/OutputChecks.h"
#include "engine/job/ResultFormat.h"
#include "engine/run/RunToEnd.h"

namespace
{
// Every way out of EXECUTE shows what it logged at once.
struct FlushLogOnReturn
{
    ~FlushLogOnReturn() { wxLog::FlushActive(); }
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
        m_job.pdfOrientation = AskPageOrientation(this);
    m_outcome.reset();
    m_session.Start<std::optional<RunOutcome>>(
        [job = m_job](RunObserver& observer) { return RunToEnd(job, observer); },
        [this](std::optional<RunOutcome> outcome) { EndRun(std::move(outcome)); });
}

// The end of a run: the session has closed the dialog, and the next idle time shows
// the outcome and opens the result, outside any handler of the run.
void MainFrame::EndRun(std::optional<RunOutcome> outcome)
{
    // The summary box follows at once: a desktop without notifications needs
    // no second box in front of it.
    DoNotify("Execution complete.", wxLOG_Info);
    // Closed during the run: the cancelled run's outcome is not shown, and the session
    // closes the window.
    if (!m_session.ClosingAfterJob())
    {
        m_lastResult.reset();
        if (outcome && outcome->groups && !outcome->groups->empty())
            m_lastResult = SearchResult{m_job, outcome->filesSearched, outcome->skipped, outcome->groups};
        m_outcome = std::move(outcome);
        if (!m_outcome)
            ReturnFocus();  // no summary box follows to hand the focus back
    }
    wxLog::FlushActive();
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_outcome)
        return;
    wxLog::FlushActive();
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_MESSAGE));
}

void MainFrame::OnMessage(wxCommandEvent&)
{
    if (!m_outcome)
        return;

    // Taken out before anything is shown: a message box runs a nested event loop
    // whose idle events would otherwise show this outcome and open the result again.
    const RunOutcome outcome = *std::exchange(m_outcome, std::nullopt);
    ShowRunOutcome(outcome);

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
