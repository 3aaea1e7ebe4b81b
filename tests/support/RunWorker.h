// Runs one WorkerThread to its end, as a front end would, and records what the
// receiver got: every progress report, the outcome, the final message, and the end event.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/thread.h>

#include "engine/run/WorkerThread.h"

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
    std::vector<std::pair<wxString, int>> reports;  // every SetWorkerProgress call, in order
    struct HashingBytes
    {
        std::uint64_t read, done, total;
    };
    std::vector<HashingBytes> hashingBytes;  // every SetHashingBytes call
    RunOutcome outcome;
    int reportsBeforeOutcome = -1;                   // -1: no outcome was given
    wxString finalMessage;                           // the last report's text
    int finalPercent = 0;
    int endEventPayload = 0;
    bool endEventAfterLastReport = false;
};

class RecordingReceiver : public WorkerReceiver, public wxEvtHandler
{
public:
    // Called with each report on the worker thread; may request cancel.
    std::function<void(const wxString&, int)> onReport;
    // Called with the bytes read so far each time the hashing step reports them, on
    // the worker thread between two reads: a test may change files there.
    std::function<void(std::uint64_t)> onHashingBytes;
    std::atomic<bool> cancel{false};

    void SetWorkerProgress(wxString text, int percent) override;
    void SetWorkerOutcome(RunOutcome outcome) override;
    void SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total) override;
    bool IsCancelRequested() override { return cancel; }
    wxEvtHandler* GetWorkerEventHandler() override { return this; }
    void QueueEvent(wxEvent* event) override;

    RunResult Wait();

private:
    wxCriticalSection m_lock;
    RunResult m_result;
    bool m_ended = false;
    wxSemaphore m_done;
};

// Job paths are bytes (they may be invalid UTF-8); they reach the worker as the
// wide strings that stand for those bytes.
RunResult RunJob(const Job& job, RecordingReceiver* receiver = nullptr);
// The job as the worker gets it, for the options only the engine's own SearchJob has.
SearchJob ToSearchJob(const Job& job);
RunResult RunJob(const SearchJob& job, RecordingReceiver* receiver = nullptr);
} // namespace testfiles
