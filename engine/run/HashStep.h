// SPDX-License-Identifier: MIT
// Steps 4 and 5 of a run: the files that share their size get their SHA-256, and only
// the digests that occur twice stay. The stages run in order of increasing I/O cost:
// digests the cache already holds, then the fewest bytes that tell files apart, then
// whole reads of the files that still look alike; a copy is confirmed against the file
// as it now stands before it is reported.
//
// Two threads read (the caller's and one helper); only the caller's reports progress
// and logs. A file that cannot be read is logged once, when the reading is over, and
// listed among the run's skipped items.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "engine/compare/CopyFinder.h"
#include "engine/model/FileEntries.h"
#include "engine/model/SkippedItem.h"
#include "engine/run/CancelLatch.h"
#include "engine/run/HashingBytes.h"
#include "engine/run/RunSteps.h"
#include "engine/run/StepCache.h"
#include "engine/run/StepReader.h"
#include "engine/run/WorkerReceiver.h"

class HashStep
{
public:
    // Where the step's status line and progress go; called on the caller's thread only.
    struct Progress
    {
        std::function<void(Step step, std::uint64_t total)> beginStep;
        std::function<void(std::uint64_t done)> report;
    };

    // `entries` are the files left by step 3, sorted by size, largest first; `receiver`
    // is told the bytes read. An empty `digestCacheFile` is a job without a cache.
    // `keepKeys`: each copy's key is kept in the entries (FileEntries::KeyOf), for a
    // result that lists it.
    HashStep(FileEntries& entries, const wxString& digestCacheFile, bool keepKeys, Progress progress,
             CancelLatch& cancel, RunObserver& receiver, std::vector<SkippedItem>& skipped);
    HashStep(const HashStep&) = delete;
    HashStep& operator=(const HashStep&) = delete;

    // Leaves in the entries only the files that have a copy, sorted by digest, size and
    // path; once the run is cancelled, stops at the next check.
    void Run();
    // How many files' digests came from the cache; none without a cache.
    std::optional<std::uint64_t> DigestsFromCache() const { return m_digestsFromCache; }

private:
    // The phases of Run, in order; those that read return false when the run was
    // cancelled.
    void SetUpReaders();
    bool TakeDigestsFromCache();
    void SortIntoLargeAndSmall();
    bool CompareLargeFilesAndReadSmallOnes();
    bool HashSmallFilesThatShareAKey();
    bool ConfirmTheCopies();
    void LogUnreadFiles();
    void DropDigestsThatOccurOnce();

    // Runs work(reader, k) for each k below `count`, shared by the two readers.
    void ReadInParallel(std::size_t count, const std::function<void(StepReader&, std::size_t)>& work);
    bool CancelRequested() { return m_cancel.Poll(); }

    FileEntries& m_list;
    std::vector<FileEntries::Entry>& m_entries;
    const wxString m_digestCacheFile;
    const bool m_keepKeys;
    const Progress m_progress;
    CancelLatch& m_cancel;
    std::vector<SkippedItem>& m_skipped;

    std::vector<CopyFinder::Outcome> m_outcomes;
    // Files decided by either thread; only the caller's thread reports the count.
    std::atomic<std::size_t> m_decided{0};
    HashingBytes m_bytes;
    std::optional<StepReader> m_onWorker, m_onHelper;
    // Whose digest came from the cache for step 2's key.
    std::vector<bool> m_fromCache;
    std::optional<std::uint64_t> m_digestsFromCache;
    // Size groups of larger files, [begin, end) in the entries, and the small files to key.
    std::vector<std::pair<std::size_t, std::size_t>> m_largeGroups;
    std::vector<std::size_t> m_smallFiles;  // keyed, then hashed when a key is shared
    std::vector<std::size_t> m_tinyFiles;   // hashed at once
    StepCache m_cache;
};
