#include "tests/support/RunWorker.h"
#include <gtest/gtest.h>

#include <utility>

#include <wx/event.h>

namespace testfiles
{
void RecordingReceiver::SetWorkerProgress(wxString text, int percent)
{
    if (onReport)
        onReport(text, percent);
    wxCriticalSectionLocker lock(m_lock);
    m_result.reports.emplace_back(text, percent);
}

void RecordingReceiver::SetWorkerOutcome(RunOutcome outcome)
{
    wxCriticalSectionLocker lock(m_lock);
    m_result.outcome = std::move(outcome);
    m_result.reportsBeforeOutcome = int(m_result.reports.size());
}

void RecordingReceiver::SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total)
{
    if (onHashingBytes)
        onHashingBytes(read);
    wxCriticalSectionLocker lock(m_lock);
    m_result.hashingBytes.push_back({read, done, total});
}

void RecordingReceiver::QueueEvent(wxEvent* event)
{
    {
        wxCriticalSectionLocker lock(m_lock);
        auto* threadEvent = dynamic_cast<wxThreadEvent*>(event);
        m_result.endEventPayload = threadEvent && event->GetId() == ID_WORKER_EVENT ? threadEvent->GetInt() : 0;
        m_result.endEventAfterLastReport = !m_result.reports.empty() && m_result.reports.back().second == 100;
        m_ended = true;
    }
    delete event;
    m_done.Post();
}

RunResult RecordingReceiver::Wait()
{
    m_done.Wait();
    wxCriticalSectionLocker lock(m_lock);
    if (!m_result.reports.empty())
    {
        m_result.finalMessage = m_result.reports.back().first;
        m_result.finalPercent = m_result.reports.back().second;
    }
    return m_result;
}

SearchJob ToSearchJob(const Job& job)
{
    SearchJob searchJob;
    searchJob.startFolder = FileNameFromBytes(job.startFolder);
    searchJob.outputFile = FileNameFromBytes(job.outputFile);
    searchJob.searchSubFolders = job.searchSubFolders;
    searchJob.includeHidden = job.includeHidden;
    searchJob.useFilespec = job.useFilespec;
    searchJob.filespec = wxString::FromUTF8(job.filespec);
    searchJob.pdfOrientation = job.pdfOrientation;
    searchJob.digestCacheFile = FileNameFromBytes(job.digestCacheFile);
    return searchJob;
}

RunResult RunJob(const Job& job, RecordingReceiver* receiver) { return RunJob(ToSearchJob(job), receiver); }

RunResult RunJob(const SearchJob& job, RecordingReceiver* receiver)
{
    RecordingReceiver own;
    RecordingReceiver& r = receiver ? *receiver : own;
    WorkerThread worker(&r, job);
    if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR)
    {
        ADD_FAILURE() << "cannot start the worker";
        return {};
    }
    RunResult result = r.Wait();
    worker.Wait(wxTHREAD_WAIT_BLOCK);
    return result;
}
} // namespace testfiles
