// SPDX-License-Identifier: MIT
// WorkerThread, steps 2 and 3: every file gets its size; only sizes that occur twice stay.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <utility>

#include <sys/stat.h>

#include <wx/log.h>

#include "engine/job/SizeRange.h"
#include "engine/model/EqualRuns.h"
#include "engine/model/FileId.h"
#include "engine/model/FileKey.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/read/FolderHandles.h"
#include "engine/run/ShareWork.h"
#include "engine/run/WorkerThread.h"

namespace
{
// What one thread of step 2 measures with (its handles are not shared, and all its
// share of descriptors may go to them), and what it found that only the worker thread
// may log or count.
struct Lane
{
    Lane(const FileEntries& entries, std::size_t descriptors) : folders(entries, descriptors) {}

    // Gives entry i its size, and the key the digest cache's lookups in step 4 use
    // rather than measure every candidate again. Empty files, anything that is no longer
    // a regular file, and files outside the size range get size 0 and go; those outside
    // the range were never searched.
    void Measure(std::size_t i, FileEntries::Entry& entry, const SizeRange& sizeRange)
    {
        struct stat st;
        if (!folders.Stat(entry, st))
        {
            // A file gone since the walk is no longer a candidate; any other failure hides
            // a file that may well have copies.
            if (errno != ENOENT)
                unreadable.emplace_back(i, errno);
            entry.size = 0;
            return;
        }
        const FileKey key = FileKey::FromStat(st);
        const bool regular = S_ISREG(st.st_mode);
        const bool inRange = sizeRange.Contains(key.size);
        if (regular && !inRange)
            ++outsideRange;
        entry.size = regular && inRange ? key.size : 0;
        if (entry.size != 0)
            entry.measured = {key.id, key.mtimeNs, key.ctimeNs};
    }

    FolderHandles folders;
    std::vector<std::pair<std::size_t, int>> unreadable;  // entry and errno, in list order
    std::uint64_t outsideRange = 0;
};

// Step 2 measures in chunks of consecutive entries: the list is in walk order, so a
// chunk covers a few folders, and each thread's handles hit their cache almost always.
constexpr std::size_t kChunk = 1024;

// Logs the files the lanes could not measure, in list order, whichever thread met them;
// each thread took its chunks in list order, so its own findings are in order already.
void LogUnreadable(const Lane& onWorker, const Lane& onHelper, const FileEntries& entries,
                   std::vector<SkippedItem>& skipped)
{
    std::vector<std::pair<std::size_t, int>> unreadable;
    unreadable.reserve(onWorker.unreadable.size() + onHelper.unreadable.size());
    std::merge(onWorker.unreadable.begin(), onWorker.unreadable.end(), onHelper.unreadable.begin(),
               onHelper.unreadable.end(), std::back_inserter(unreadable));
    for (const auto& [i, error] : unreadable)
    {
        // A file that found no descriptor left is not unreadable: the run says why.
        if (OutOfHandles(error))
            wxLogError("Error: %s, File: %s", wxSysErrorMsgStr(error),
                       entries.PathText(i, zsFileCommon::NameForm::Visible));
        else
            wxLogError("File is not Readable: %s", entries.PathText(i, zsFileCommon::NameForm::Visible));
        skipped.push_back({entries.Path(i), wxSysErrorMsgStr(error)});
    }
}

// Zeroes the size of every entry whose file an earlier entry (in list order) already
// stands for (hard links, a folder mounted twice), so that it is dropped with the empty
// files.
void DropSecondPaths(std::vector<FileEntries::Entry>& entries)
{
    std::vector<std::pair<FileId, std::size_t>> ids;
    ids.reserve(static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const FileEntries::Entry& e) { return e.size != 0; })));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size != 0)
            ids.emplace_back(entries[i].measured.id, i);
    std::sort(ids.begin(), ids.end());
    for (std::size_t k = 1; k < ids.size(); ++k)
        if (ids[k].first == ids[k - 1].first)
            entries[ids[k].second].size = 0;
}
} // namespace

void WorkerThread::CompareSizes()
{
    auto& entries = m_entries.Entries();
    const std::size_t n = entries.size();
    BeginStep(Step::ReadSizes, n);
    if (n == 0)
        return;

    ReportProgress(0);

    // One system call per path is most of this step's time, and the kernel answers two
    // threads at once. Each writes only the entries of its own chunks.
    const std::size_t descriptors = DescriptorsPerThread(2);
    Lane onWorker(m_entries, descriptors);
    Lane onHelper(m_entries, descriptors);
    Lane* const lanes[] = {&onWorker, &onHelper};
    std::atomic<std::size_t> measured{0};
    ShareWork(
        (n + kChunk - 1) / kChunk,
        [&](int laneNumber, std::size_t k) {
            for (std::size_t i = k * kChunk; i < std::min(n, (k + 1) * kChunk); ++i)
            {
                if (CancelRequested())
                    return;
                lanes[laneNumber]->Measure(i, entries[i], m_job.sizeRange);
                const std::size_t done = ++measured;
                if (laneNumber == 0)
                    ReportProgress(done);
            }
        },
        [this] { return static_cast<bool>(m_cancelled); },
        [&] {
            ReportProgress(measured);
            CancelRequested();
        });
    LogUnreadable(onWorker, onHelper, m_entries, m_skipped);
    m_filesFound -= onWorker.outsideRange + onHelper.outsideRange;
    if (CancelRequested())
        return;

    DropSecondPaths(entries);
    const auto kept = std::remove_if(entries.begin(), entries.end(),
                                     [](const FileEntries::Entry& e) { return e.size == 0; });
    entries.erase(kept, entries.end());
    std::sort(entries.begin(), entries.end(),
              [](const FileEntries::Entry& a, const FileEntries::Entry& b) { return a.size > b.size; });

    BeginStep(Step::CompareSizes, n);
    KeepRepeatedKeys(
        entries, [](const FileEntries::Entry& a, const FileEntries::Entry& b) { return a.size == b.size; },
        [this](std::size_t i) { ReportProgress(i); });
}
