// SPDX-License-Identifier: MIT
// Runs one job to its end, as the command line does, and records what the run
// reported: every progress report, the hashing bytes, the outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "engine/job/SearchJob.h"
#include "engine/run/RunToEnd.h"

namespace testfiles
{
struct RunResult
{
    std::vector<RunProgress> reports;  // every SetWorkerProgress call, in order
    struct HashingBytes
    {
        std::uint64_t read, done, total;
    };
    std::vector<HashingBytes> hashingBytes;  // every SetHashingBytes call
    RunOutcome outcome;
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

RunResult RunJob(const SearchJob& job, RecordingReceiver* receiver = nullptr);

// A job with every option at its default, for a start folder and an output given as
// the bytes of their paths (they may be invalid UTF-8).
SearchJob JobFor(const std::string& startBytes, const std::string& outputBytes);

// The outcome as a person reads it: the headline, then a blank line and each logged
// record on a line of its own. For the message of a failed check.
wxString OutcomeText(const RunOutcome& outcome);

// Whether the run ended in a summary of these counts with nothing logged; says how it
// ended otherwise.
testing::AssertionResult IsSummary(const RunOutcome& outcome, std::uint64_t files, std::uint64_t duplicates);

// The messages a run logged, in order, as logged (no time stamp, no level). Fails the
// test for a record that is not an error, or whose text as rendered is not a time
// stamp, "Error: " and the message.
std::vector<std::string> LoggedErrors(const RunOutcome& outcome);

// What a run skipped, in order: the bytes of each path, and why (UTF-8).
std::vector<std::pair<std::string, std::string>> Skipped(const RunOutcome& outcome);
} // namespace testfiles
