// SPDX-License-Identifier: MIT
// One run of the duplicate search on a background thread:
//   step 1 collect files, 2-3 group by size, 4-5 group by SHA-256, 6 write the result.
// Progress goes to the receiver as values (SetWorkerProgress); the run ends with one
// call that hands over its outcome (RunEnded).
// The thread is joinable: its owner Wait()s for it after RunEnded, so that the thread
// is gone before the owner, or the toolkit at exit, cleans up. A face that waits for
// its run uses RunToEnd instead.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "engine/job/SearchJob.h"
#include "engine/model/FileEntries.h"
#include "engine/model/SkippedItem.h"
#include "engine/run/CancelLatch.h"
#include "engine/run/RunSteps.h"
#include "engine/run/WorkerReceiver.h"

class WorkerThread : public wxThread
{
public:
    WorkerThread(WorkerReceiver* frame, SearchJob job);

protected:
    ExitCode Entry() override;

private:
    // The search job, the worker's own copy, its folders made whole (WithWholeFolders).
    const SearchJob m_job;

    void FindFiles();
    std::uint64_t CollectFiles();   // step 1
    void CompareSizes();            // steps 2 and 3
    void CompareHash();             // steps 4 and 5
    // Only the JSON result and the groups kept for the window list each file's key and
    // its other names.
    bool KeepsKeys() const;
    bool WriteResult();             // step 6: the writer chosen by the extension

    // The only place a step and the count its percentages are taken against change;
    // a step that is skipped may begin without reporting.
    void BeginStep(Step step, std::uint64_t total);
    void ReportProgress(std::uint64_t done);
    bool CancelRequested() { return m_cancelled.Poll(); }

    WorkerReceiver* m_frame;
    std::uint64_t m_filesFound = 0;
    std::uint64_t m_progressTotal = 0;
    std::uint64_t m_duplicates = 0;
    std::optional<std::uint64_t> m_digestsFromCache;  // set when the run used a digest cache
    bool m_summaryReached = false;  // FindFiles got through step 6
    Step m_step = Step::CollectFiles;
    FileEntries m_entries;
    // Each folder or file that could not be read, with why, in the order logged.
    std::vector<SkippedItem> m_skipped;

    CancelLatch m_cancelled{*m_frame};
    // What the receiver last got, so that an unchanged report is not sent again.
    std::optional<std::pair<Step, int>> m_lastSent;
};
