#include "engine/WorkerThread.h"

#include <cmath>

#include <wx/log.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "engine/OutputChecks.h"
#include "engine/StagedFile.h"

const int ID_WORKER_EVENT = wxNewId();

namespace
{
// The run's private log. Its text is read into the final message; wxLogBuffer's own
// Flush (called when the target is replaced) would show it in a box or on stderr.
class RunLog : public wxLogBuffer
{
public:
    void Flush() override {}
};
} // namespace

WorkerThread::WorkerThread(WorkerReceiver* frame) : wxThread(wxTHREAD_JOINABLE), m_frame(frame) {}

wxThread::ExitCode WorkerThread::Entry()
{
    // Everything logged on this thread, by us or by the toolkit, goes into the run's
    // final message instead of a window.
    RunLog buffer;
    wxLog::SetThreadActiveTarget(&buffer);

    if (!m_startFolder.empty() && !m_outputFile.empty())
        FindFiles();
    else
        wxLogError("Error - empty file name?");

    const wxString logged = buffer.GetBuffer();
    if (m_cancelled)
        m_status = logged.empty() ? wxString("Search Cancelled.") : "Search Cancelled.\n\n" + logged;
    else if (!logged.empty())
        m_status = m_status.empty() ? "Search Failed.\n\n" + logged : m_status + "\n\n" + logged;

    wxLog::SetThreadActiveTarget(nullptr);
    m_frame->SetWorkerProgress(m_status, 100);

    // After this the receiver may go away at any moment: touch nothing of it.
    wxThreadEvent event(wxEVT_THREAD, ID_WORKER_EVENT);
    event.SetInt(-1);
    wxQueueEvent(m_frame->GetWorkerEventHandler(), event.Clone());
    return nullptr;
}

void WorkerThread::FindFiles()
{
    BeginStep(Step::CollectFiles, 0);
    ReportProgress(0);
    const std::uint64_t found = CollectFiles();
    if (CancelRequested())
        return;
    if (found == 0)
    {
        wxLogError("No Files Found.");
        m_status.clear();
        return;
    }
    m_filesFound = found;

    CompareSizes();
    if (CancelRequested())
        return;
    CompareHash();
    if (CancelRequested())
        return;

    // Measured against the total of the step before: 99%, or 1% when nothing was hashed.
    BeginStep(Step::SaveResult, m_progressTotal);
    ReportProgress(m_progressTotal);
    m_duplicates = m_entries.size();
    if (m_duplicates > 0 && !WriteResult())
    {
        m_status.clear();
        return;
    }
    m_status = wxString::Format("Searched %llu Files.\nFound %llu duplicates.",
                                static_cast<unsigned long long>(m_filesFound),
                                static_cast<unsigned long long>(m_duplicates));
}

bool WorkerThread::WriteResult()
{
    // Checked again here: what stands at the output path is replaced by the rename.
    if (!OutputChecks::RegularOrAbsent(m_outputFile))
        return false;
    StagedFile draft(m_outputFile);
    if (!draft.IsOk())
        return false;
    m_writePath = draft.Path();

    const wxString ext = zsFileCommon::GetExtension(m_outputFile);
    bool written;
    if (ext == "pdf")
        written = OutputFilesPDF();
    else if (ext == "htm" || ext == "html")
        written = OutputFilesHTM();
    else if (ext == "csv")
        written = OutputFilesCSV();
    else
        written = OutputFilesTXT();
    // A failed or cancelled write leaves the draft to be removed, and the output as it was.
    return written && !m_cancelled && draft.Commit();
}

void WorkerThread::BeginStep(Step step, std::uint64_t total)
{
    SetStatus(StepText(step));
    m_progressTotal = total;
}

void WorkerThread::SetStatus(const wxString& status)
{
    m_status = status;
    m_statusSent = false;
}

void WorkerThread::ReportProgress(std::uint64_t done)
{
    int percent = 1;
    if (m_progressTotal != 0)
    {
        const int p = static_cast<int>(
            std::floor(static_cast<double>(done) / static_cast<double>(m_progressTotal) * 100.0));
        percent = p == 100 ? 99 : (p <= 0 ? 1 : p);
    }
    // The receiver keeps only the latest report, so an unchanged one is not sent:
    // this keeps per-file reporting free of allocations.
    if (m_statusSent && percent == m_lastPercent)
        return;
    m_statusSent = true;
    m_lastPercent = percent;
    m_frame->SetWorkerProgress(m_status, percent);
}
