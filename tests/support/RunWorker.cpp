#include "tests/support/RunWorker.h"
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "Common/FileNameBytes.h"

namespace testfiles
{
void RecordingReceiver::SetWorkerProgress(const RunProgress& progress)
{
    if (onReport)
        onReport(progress);
    wxCriticalSectionLocker lock(m_lock);
    m_result.reports.push_back(progress);
}

void RecordingReceiver::SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total)
{
    if (onHashingBytes)
        onHashingBytes(read);
    wxCriticalSectionLocker lock(m_lock);
    m_result.hashingBytes.push_back({read, done, total});
}

RunResult RecordingReceiver::Take(RunOutcome outcome)
{
    wxCriticalSectionLocker lock(m_lock);
    RunResult result = std::move(m_result);
    result.finalMessage = outcome.Headline();
    if (!outcome.logged.empty())
        result.finalMessage += "\n\n";
    for (const RunOutcome::Message& message : outcome.logged)
        result.finalMessage += message.text + "\n";
    result.outcome = std::move(outcome);
    return result;
}

void AtStep(RecordingReceiver& receiver, Step step, std::function<void()> action)
{
    receiver.onReport = [step, action = std::move(action), done = false](const RunProgress& progress) mutable {
        if (done || progress.step != step)
            return;
        done = true;
        action();
    };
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
    std::optional<RunOutcome> outcome = RunToEnd(job, r);
    if (!outcome)
    {
        ADD_FAILURE() << "cannot start the worker";
        return {};
    }
    return r.Take(std::move(*outcome));
}
} // namespace testfiles
