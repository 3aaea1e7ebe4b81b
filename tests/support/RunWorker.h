// Runs one job to its end, as the command line does, and records what the run
// reported: every progress report, the hashing bytes, the outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/thread.h>

#include "engine/job/SearchJob.h"
#include "engine/run/RunToEnd.h"

namespace testfiles
{
// A SearchJob as the tests write it: paths as the bytes the tests create and read
// back (they may be invalid UTF-8), the file specification as UTF-8.
struct Job
{
    std::string startFolder;
    std::string outputFile;
    bool searchSubFolders = true;
    bool includeHidden = true;
    bool useFilespec = false;
    std::string filespec;
    int pdfOrientation = 1;
    std::string digestCacheFile;
};

struct RunResult
{
    std::vector<RunProgress> reports;  // every SetWorkerProgress call, in order
    struct HashingBytes
    {
        std::uint64_t read, done, total;
    };
    std::vector<HashingBytes> hashingBytes;  // every SetHashingBytes call
    RunOutcome outcome;
    // The outcome as one text, for the tests that read it as a person would: the
    // headline, then a blank line and each logged record on a line of its own.
    wxString finalMessage;
};

// Records a run's reports; a test may act on them as they come.
class RecordingReceiver : public RunObserver
{
public:
    // Called with each report on the worker thread; may request cancel.
    std::function<void(const RunProgress&)> onReport;
    // Called with the bytes read so far each time the hashing step reports them, on
    // the worker thread between two reads: a test may change files there.
    std::function<void(std::uint64_t)> onHashingBytes;
    std::atomic<bool> cancel{false};

    void SetWorkerProgress(const RunProgress& progress) override;
    void SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total) override;
    bool IsCancelRequested() override { return cancel; }

    // What was recorded, once the run is over.
    RunResult Take(RunOutcome outcome);

private:
    wxCriticalSection m_lock;
    RunResult m_result;
};

// Runs `action` once, on the worker thread, at the first report of `step`: a test
// changes files or requests cancel there.
void AtStep(RecordingReceiver& receiver, Step step, std::function<void()> action);

// Job paths are bytes (they may be invalid UTF-8); they reach the worker as the
// wide strings that stand for those bytes.
RunResult RunJob(const Job& job, RecordingReceiver* receiver = nullptr);
// The job as the worker gets it, for the options only the engine's own SearchJob has.
SearchJob ToSearchJob(const Job& job);
RunResult RunJob(const SearchJob& job, RecordingReceiver* receiver = nullptr);
} // namespace testfiles
