// Steps 4 and 5: same-size files get their SHA-256; only digests that occur twice stay.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/CopyFinder.h"
#include "engine/FolderHandles.h"
#include "engine/KeepRepeated.h"
#include "engine/WorkerThread.h"

namespace
{
// Runs of equal size in the list sorted by step 3, as [begin, end) index pairs.
std::vector<std::pair<std::size_t, std::size_t>> SizeGroups(const std::vector<FileEntries::Entry>& entries)
{
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    // Sizes 9, 9, 5, 5, 5 give [0, 2) and [2, 5); an empty list gives no groups.
    for (std::size_t begin = 0; begin < entries.size();)
    {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].size == entries[begin].size)
            ++end;
        groups.emplace_back(begin, end);
        begin = end;
    }
    return groups;
}
} // namespace

// Decides an outcome for every entry on two threads, then, back on one thread, logs the failures,
// compacts the list to the copies and sorts it by digest. The list must arrive sorted by
// descending size, and it must not change while the threads run, because they address entries by
// index.
void WorkerThread::CompareHash()
{
    auto& entries = m_entries.Entries();
    const std::size_t m = entries.size();
    m_progressTotal = m;
    if (m == 0)
        return;

    SetStatus("Step 4/6: Calculating file hashes ...");
    ReportProgress(0);

    // The work is cut into independent items that this thread and one helper take in
    // turn: each size group of larger files (largest first), then the small files in
    // chunks, in folder order so that each folder is opened once. Only this thread
    // reports and logs; the helper just decides outcomes.
    struct Item
    {
        // For a size group these index the entry list; for a small chunk they index smallFiles,
        // which in turn holds entry indices.
        std::size_t begin, end;
        bool small;
    };
    std::vector<Item> items;
    std::size_t smallBegin = m;
    for (const auto& [begin, end] : SizeGroups(entries))
    {
        // Sizes descend, so from the first group that is hashed whole, the rest of the list is
        // treated as small. If no group qualifies, smallBegin stays m and smallFiles is empty.
        if (CopyFinder::HashedWhole(entries[begin].size))
        {
            smallBegin = begin;
            break;
        }
        items.push_back({begin, end, false});
    }
    std::vector<std::size_t> smallFiles(m - smallBegin);
    for (std::size_t k = 0; k < smallFiles.size(); ++k)
        smallFiles[k] = smallBegin + k;
    std::stable_sort(smallFiles.begin(), smallFiles.end(),
                     [&entries](std::size_t a, std::size_t b) { return entries[a].folder < entries[b].folder; });
    // 5000 small files become the chunks [0, 2048), [2048, 4096) and [4096, 5000).
    constexpr std::size_t kChunk = 2048;
    for (std::size_t begin = 0; begin < smallFiles.size(); begin += kChunk)
        items.push_back({begin, std::min(begin + kChunk, smallFiles.size()), true});

    // One slot per entry. Items cover separate entries, so both threads can write their outcomes
    // here without a lock.
    std::vector<CopyFinder::Outcome> outcomes(m);
    std::atomic<std::size_t> nextItem{0};
    std::atomic<std::size_t> decided{0};
    std::atomic<bool> stop{false};
    auto makeFinder = [&](bool reporter) {
        auto cancelled = [&, reporter] {
            // The flag is shared: a cancel noticed by either thread also stops the other at its
            // next check.
            if (!stop && (reporter ? CancelRequested() : m_frame->IsCancelRequested()))
                stop = true;
            return stop.load();
        };
        auto progress = [&, reporter](std::size_t n) {
            decided += n;
            if (reporter)
                ReportProgress(decided);
        };
        return CopyFinder(cancelled, progress);
    };
    auto work = [&](CopyFinder& finder) {
        // Each thread has its own folder cache, since a lookup changes its slots and name buffer
        // without locking.
        FolderHandles folders(m_entries);
        const CopyFinder::Opener open = [&](std::size_t i) { return folders.Open(entries[i]); };
        std::vector<std::size_t> chunk;
        // The atomic increment hands each item to one thread; whichever is free takes the next.
        for (std::size_t k; !stop && (k = nextItem++) < items.size();)
        {
            const Item& item = items[k];
            if (item.small)
            {
                chunk.assign(smallFiles.begin() + item.begin, smallFiles.begin() + item.end);
                finder.HashEach(open, chunk, outcomes.data());
            }
            else
            {
                finder.Process(open, item.begin, item.end - item.begin, entries[item.begin].size, outcomes.data());
            }
        }
    };

    CopyFinder mine = makeFinder(true);
    CopyFinder helpers = makeFinder(false);
    std::atomic<bool> helperDone{false};
    std::thread helper;
    // With a single item or a single processor a helper would gain nothing, so this thread does
    // all the work.
    if (items.size() > 1 && std::thread::hardware_concurrency() > 1)
        helper = std::thread([&] {
            work(helpers);
            helperDone = true;
        });
    work(mine);
    if (helper.joinable())
    {
        // This thread has run out of items but the helper may still be busy with a long one, so
        // progress and cancel polling go on here until it finishes.
        while (!helperDone)
        {
            ReportProgress(decided);
            CancelRequested();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        helper.join();
    }
    // A cancelled run leaves the list unfiltered; FindFiles checks for the cancel again before
    // using it.
    if (CancelRequested())
        return;

    // Messages in list order, whichever thread met the file.
    std::map<std::size_t, wxString> readErrors(mine.m_readErrors.begin(), mine.m_readErrors.end());
    // No index can be in both sets, because each entry was handled by one finder.
    readErrors.insert(helpers.m_readErrors.begin(), helpers.m_readErrors.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        const CopyFinder::Outcome& outcome = outcomes[i];
        switch (outcome.kind)
        {
        case CopyFinder::Outcome::Kind::Copy:
            entries[i].digest = outcome.digest;
            // kept is at most i, so this overwrites no entry that is still to be visited. The
            // digest is stored first so that it moves along with the entry.
            entries[kept++] = entries[i];
            break;
        case CopyFinder::Outcome::Kind::NotReadable:
            wxLogError("File is not Readable: %s", m_entries.PathText(i));
            break;
        case CopyFinder::Outcome::Kind::ReadError:
            wxLogError("Error: %s, File: %s", readErrors[i], m_entries.PathText(i));
            break;
        case CopyFinder::Outcome::Kind::Unique:
        case CopyFinder::Outcome::Kind::Cancelled:
            break;
        }
    }
    entries.resize(kept);
    // Equal digests must become neighbours for the comparison below; the path order makes the
    // listing within a group independent of which thread finished first.
    std::sort(entries.begin(), entries.end(), [this](const FileEntries::Entry& a, const FileEntries::Entry& b) {
        if (a.digest != b.digest)
            return a.digest < b.digest;
        if (a.size != b.size)
            return a.size < b.size;
        return m_entries.ComparePaths(a, b) < 0;
    });

    SetStatus("Step 5/6: Comparing file hashes ...");
    KeepRepeatedKeys(
        entries, [](const FileEntries::Entry& a, const FileEntries::Entry& b) { return a.digest == b.digest; },
        [this](std::size_t i) { ReportProgress(i); });
}
