#include "engine/run/WorkerThread.h"

#include <cmath>
#include <utility>
#include <vector>

#include <wx/log.h>
#include <wx/utils.h>

#include "engine/job/OutputChecks.h"
#include "engine/model/ResultTotals.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/report/ResultFile.h"
#include "engine/report/StagedFile.h"

const int ID_WORKER_EVENT = wxNewId();

namespace
{
// The run's private log: every record, with its level, for the run's outcome.
// Debug and trace records go where the toolkit sends them, as from wxLogBuffer.
class RunLog : public wxLog
{
public:
    std::vector<RunOutcome::Message> Take() { return std::move(m_messages); }

protected:
    // The toolkit renders the record (time stamp, level) and hands the text on to
    // DoLogTextAtLevel; the message as logged is kept beside it for faces that
    // print records their own way.
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override
    {
        m_logging = message;
        wxLog::DoLogRecord(level, message, info);
    }
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level == wxLOG_Debug || level == wxLOG_Trace)
            wxLog::DoLogTextAtLevel(level, text);
        else
            m_messages.push_back({level, text, m_logging});
    }

private:
    wxString m_logging;
    std::vector<RunOutcome::Message> m_messages;
};
} // namespace

WorkerThread::WorkerThread(WorkerReceiver* frame, const SearchJob& job)
    : wxThread(wxTHREAD_JOINABLE), m_startFolder(job.startFolder), m_outputFile(job.outputFile),
      m_searchSubFolders(job.searchSubFolders), m_includeHidden(job.includeHidden), m_useFilespec(job.useFilespec),
      m_filespec(job.filespec), m_pdfOrientation(job.pdfOrientation), m_excludes(job.excludes),
      m_sizeRange(job.sizeRange), m_oneFileSystem(job.oneFileSystem), m_digestCacheFile(job.digestCacheFile),
      m_writeEmptyResult(job.writeEmptyResult), m_frame(frame)
{
    // A search holds many folders and files open at once: all the descriptors the
    // system grants are taken, before any part of the run sizes itself from the limit.
    RaiseDescriptorLimit();
}

wxThread::ExitCode WorkerThread::Entry()
{
    // Everything logged on this thread, by us or by the toolkit, goes into the run's
    // outcome instead of a window.
    RunLog log;
    wxLog::SetThreadActiveTarget(&log);

    if (!m_startFolder.empty() && !m_outputFile.empty())
        FindFiles();
    else
        wxLogError("Error - empty file name?");

    wxLog::SetThreadActiveTarget(nullptr);
    RunOutcome outcome;
    outcome.kind = m_cancelled        ? RunOutcome::Kind::Cancelled
                   : m_summaryReached ? RunOutcome::Kind::Summary
                                      : RunOutcome::Kind::Failed;
    outcome.filesSearched = m_filesFound;
    outcome.duplicates = m_duplicates;
    outcome.digestsFromCache = m_digestsFromCache;
    if (m_summaryReached)
        outcome.totals = ComputeTotals(m_entries);
    outcome.logged = log.Take();
    const wxString finalMessage = outcome.FinalMessage();
    m_frame->SetWorkerOutcome(std::move(outcome));
    m_frame->SetWorkerProgress(finalMessage, 100);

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
    m_filesFound = CollectFiles();
    if (CancelRequested())
        return;
    // Step 2 takes the files outside the size range off the count.
    CompareSizes();
    if (CancelRequested())
        return;
    if (m_filesFound == 0)
    {
        wxLogError("No Files Found.");
        return;
    }
    CompareHash();
    if (CancelRequested())
        return;

    // Measured against the total of the step before: 99%, or 1% when nothing was hashed.
    BeginStep(Step::SaveResult, m_progressTotal);
    ReportProgress(m_progressTotal);
    m_duplicates = m_entries.size();
    if ((m_duplicates > 0 || m_writeEmptyResult) && !WriteResult())
        return;
    m_summaryReached = true;
}

bool WorkerThread::WriteResult()
{
    // Checked again here: what stands at the output path is replaced by the rename.
    if (!OutputChecks::RegularOrAbsent(m_outputFile))
        return false;
    // Written beside m_outputFile, put in place when whole.
    StagedFile draft(m_outputFile);
    if (!draft.IsOk())
        return false;
    SearchJob job;
    job.startFolder = m_startFolder;
    job.outputFile = m_outputFile;
    job.searchSubFolders = m_searchSubFolders;
    job.includeHidden = m_includeHidden;
    job.useFilespec = m_useFilespec;
    job.filespec = m_filespec;
    job.pdfOrientation = m_pdfOrientation;
    job.excludes = m_excludes;
    job.sizeRange = m_sizeRange;
    job.oneFileSystem = m_oneFileSystem;
    job.digestCacheFile = m_digestCacheFile;
    job.writeEmptyResult = m_writeEmptyResult;
    const ReportHeader header{job, m_startFolder, m_filesFound, m_skipped};
    const bool written = WriteResultFile(header, m_entries, draft, [this] { return CancelRequested(); });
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
