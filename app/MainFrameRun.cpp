#include "app/MainFrame.h"

#include <algorithm>
#include <memory>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"
#include "app/MainApp.h"
#include "engine/OutputChecks.h"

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

// The dialog grows to its longest line and stays where it was placed: a long
// file specification in a status line would push it past the screen's edge.
// Each line is shortened in the middle to a width that fits any screen.
wxString FitStatusLines(const wxString& text, wxWindow& dialog)
{
    wxClientDC dc(&dialog);
    dc.SetFont(dialog.GetFont());
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, dialog.GetCharWidth() * 60,
                                wxELLIPSIZE_FLAGS_EXPAND_TABS);
}
} // namespace

void MainFrame::OnOK(wxCommandEvent&)
{
    FlushLogOnReturn flush;
    TransferDataFromWindow();
    if (m_startFolder.empty() || m_outputFile.empty())
        return;
    if (!OutputChecks::OutsideSearch(m_startFolder, m_outputFile, m_searchSubFolders) ||
        !OutputChecks::RegularOrAbsent(m_outputFile))
        return;
    if (wxFileExists(m_outputFile))
    {
        if (!zsFileCommon::CanWriteFile(wxFileName(m_outputFile)) ||
            zsFileCommon::OverwritePrompt(this, m_outputFile) != wxID_YES)
            return;
        // A file that will not go is reported by the writer at the end of the run.
        wxRemoveFile(m_outputFile);
    }
    if (zsFileCommon::GetExtension(m_outputFile) == "pdf")
    {
        wxMessageDialog question(this, "Choose PDF page format:", "Please confirm", wxYES_NO | wxICON_WARNING);
        question.SetIcons(GetIcons());
        question.SetYesNoLabels(_("Portrait"), _("Landscape"));
        m_pdfOrientation = question.ShowModal() == wxID_YES ? 1 : 2;
    }
    wxBeginBusyCursor(&wxGetApp().m_busyCursor);
    StartWorker();
}

bool MainFrame::StartWorker()
{
    auto worker = std::make_unique<WorkerThread>(this);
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

    worker->m_startFolder = m_startFolder;
    worker->m_outputFile = m_outputFile;
    worker->m_searchSubFolders = m_searchSubFolders;
    worker->m_includeHidden = m_includeHidden;
    worker->m_useFilespec = m_useFilespec;
    worker->m_filespec = m_filespec;
    worker->m_pdfOrientation = m_pdfOrientation;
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

void MainFrame::SetWorkerProgress(wxString text, int percent)
{
    wxCriticalSectionLocker textLock(m_progressTextLock);
    m_progressText = text;
    wxCriticalSectionLocker percentLock(m_progressPercentLock);
    m_progressPercent = percent;
}

bool MainFrame::IsCancelRequested()
{
    wxCriticalSectionLocker lock(m_cancelLock);
    return m_cancelRequested;
}

wxEvtHandler* MainFrame::GetWorkerEventHandler() { return this; }

void MainFrame::RequestCancel()
{
    wxCriticalSectionLocker textLock(m_progressTextLock);
    wxCriticalSectionLocker percentLock(m_progressPercentLock);
    wxCriticalSectionLocker cancelLock(m_cancelLock);
    m_cancelRequested = true;
}

void MainFrame::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    if (!m_progressDialog)
        return;
    m_progressTimer.StartOnce(100);
    // A tick that arrives while the dialog is yielding waits for the next one.
    if (m_inProgressUpdate)
        return;

    wxCriticalSectionLocker textLock(m_progressTextLock);
    auto message = [this] {
        return FitStatusLines(
            zsFileCommon::DisplayName(m_cancelRequested
                                          ? "Cancelling...\n" + m_progressText + "\nPlease wait\n"
                                          : "Processing...\n" + m_progressText + "\nPlease wait or press [Cancel]\n"),
            *m_progressDialog);
    };
    wxCriticalSectionLocker percentLock(m_progressPercentLock);
    // The final 100% is left out: at its maximum the dialog runs a modal loop of
    // its own, in which the end event would destroy it.
    const int value = std::min(m_progressPercent, 99);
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
        {
            wxCriticalSectionLocker cancelLock(m_cancelLock);
            m_cancelRequested = true;
        }
        // A cancelled dialog ignores updates; resumed, it can say that the run is
        // stopping, and its Cancel button stays off.
        m_progressDialog->Resume();
        if (wxWindow* cancel = m_progressDialog->FindWindow(wxID_CANCEL))
            cancel->Disable();
        UpdateGuard inUpdate(m_inProgressUpdate);
        m_progressDialog->Update(value, message());
    }
}
