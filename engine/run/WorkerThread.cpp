// SPDX-License-Identifier: MIT
#include "engine/run/WorkerThread.h"

#include <memory>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "engine/job/SearchFolders.h"
#include "engine/model/ReferencesFirst.h"
#include "engine/model/ResultTotals.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/report/ResultFile.h"
#include "engine/run/SharedWithKept.h"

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

WorkerThread::WorkerThread(WorkerReceiver* frame, SearchJob job)
    : wxThread(wxTHREAD_JOINABLE), m_job(WithWholeFolders(std::move(job))), m_frame(frame)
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

    // A face that reviews the groups may ask for no result file.
    if (!m_job.startFolder.empty() && (!m_job.outputFile.empty() || m_job.keepGroups))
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
    if (m_summaryReached && m_job.keepGroups)
        outcome.groups = std::make_shared<const ResultGroups>(GroupsOf(m_entries));
    outcome.logged = log.Take();
    outcome.skipped = std::move(m_skipped);
    // After this the receiver may go away at any moment: touch nothing of it.
    m_frame->RunEnded(std::move(outcome));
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
    // Nothing to search is a failure unless the face reads the result whatever the run
    // found: then it is a result without groups.
    if (m_filesFound == 0 && !m_job.writeEmptyResult)
    {
        wxLogError("No Files Found.");
        return;
    }
    CompareHash();
    if (CancelRequested())
        return;
    if (m_job.HasReferences())
        PutReferencesFirst(m_entries);
    // The groups are final: the bytes that freeing a copy would not free are known now.
    KeepSharedWithKept(m_entries);

    // Measured against the total of the step before: 99%, or 1% when nothing was hashed.
    BeginStep(Step::SaveResult, m_progressTotal);
    ReportProgress(m_progressTotal);
    m_duplicates = m_entries.size();
    if ((m_duplicates > 0 || m_job.writeEmptyResult) && !m_job.outputFile.empty() && !WriteResult())
        return;
    m_summaryReached = true;
}

bool WorkerThread::WriteResult()
{
    const ReportHeader header{m_job, m_filesFound, m_skipped};
    return WriteResultInPlace(header, m_entries, [this] { return CancelRequested(); });
}

void WorkerThread::BeginStep(Step step, std::uint64_t total)
{
    m_step = step;
    m_progressTotal = total;
}

void WorkerThread::ReportProgress(std::uint64_t done)
{
    const RunProgress progress{m_step, done, m_progressTotal};
    // The receiver keeps only the latest report, so one that would show the same is
    // not sent: this keeps per-file reporting cheap.
    const std::pair<Step, int> shown{m_step, ProgressPercent(progress)};
    if (m_lastSent == shown)
        return;
    m_lastSent = shown;
    m_frame->SetWorkerProgress(progress);
}
