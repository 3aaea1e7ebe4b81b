#include "app/MainFrame.h"

#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/notifmsg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "app/MainFrameIds.h"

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
        m_progressText.clear();
        Close();
    }
    else if (m_progressText.empty())
    {
        ReturnFocus();  // no summary box follows to hand the focus back
    }
    wxLog::FlushActive();
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_progressDialog || m_progressText.empty())
        return;
    wxLog::FlushActive();
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_MESSAGE));
}

void MainFrame::OnMessage(wxCommandEvent&)
{
    // The text is the worker's until its end event has removed the dialog.
    if (m_progressDialog || m_progressText.empty())
        return;

    // Taken out before anything is shown: a message box runs a nested event loop
    // whose idle events would otherwise show this text and open the result again.
    const wxString text = zsFileCommon::DisplayName(std::exchange(m_progressText, wxString()));
    const int blank = text.Find("\n\n");
    if (blank == wxNOT_FOUND)
    {
        wxLogMessage("%s", text);
    }
    else
    {
        for (const wxString& line : zsFileCommon::SplitFields(text.Mid(blank + 2), '\n'))
            wxLogError("%s", line);
        wxLogError("%s", text.Left(blank));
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
    if (!wxFileExists(m_outputFile))
        return;
    const bool opened = zsFileCommon::GetExtension(m_outputFile) == "htm" ? wxLaunchDefaultBrowser(m_outputFile)
                                                                          : wxLaunchDefaultApplication(m_outputFile);
    if (!opened)
        zsFileCommon::DefaultViewerFailMessage(m_outputFile);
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
