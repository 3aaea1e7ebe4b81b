// Steps 4 and 5: same-size files get their SHA-256; only digests that occur twice stay.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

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

// Chunks of `count` positions, [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> Chunks(std::size_t count)
{
    constexpr std::size_t kChunk = 2048;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t begin = 0; begin < count; begin += kChunk)
        chunks.emplace_back(begin, std::min(begin + kChunk, count));
    return chunks;
}

// Sorted so that the files of a folder come together and each folder is opened once.
void SortByFolder(std::vector<std::size_t>& indices, const std::vector<FileEntries::Entry>& entries)
{
    std::stable_sort(indices.begin(), indices.end(),
                     [&entries](std::size_t a, std::size_t b) { return entries[a].folder < entries[b].folder; });
}
} // namespace

void WorkerThread::CompareHash()
{
    auto& entries = m_entries.Entries();
    const std::size_t m = entries.size();
    m_progressTotal = m;
    if (m == 0)
        return;

    SetStatus("Step 4/6: Calculating file hashes ...");
    ReportProgress(0);

    std::vector<CopyFinder::Outcome> outcomes(m);
    std::atomic<std::size_t> decided{0};
    std::atomic<bool> stop{false};
    auto makeFinder = [&](bool reporter) {
        auto cancelled = [&, reporter] {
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
    CopyFinder mine = makeFinder(true);
    CopyFinder helpers = makeFinder(false);

    // Runs work(finder, open, k) for every k below count, on this thread and one helper
    // taking them in turn. Only this thread reports and logs.
    auto inParallel = [&](std::size_t count, auto work) {
        std::atomic<std::size_t> next{0};
        auto loop = [&](CopyFinder& finder) {
            FolderHandles folders(m_entries);
            const CopyFinder::Opener open = [&](std::size_t i) { return folders.Open(entries[i]); };
            for (std::size_t k; !stop && (k = next++) < count;)
                work(finder, open, k);
        };
        std::atomic<bool> helperDone{false};
        std::thread helper;
        if (count > 1 && std::thread::hardware_concurrency() > 1)
            helper = std::thread([&] {
                loop(helpers);
                helperDone = true;
            });
        loop(mine);
        if (helper.joinable())
        {
            while (!helperDone)
            {
                ReportProgress(decided);
                CancelRequested();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            helper.join();
        }
    };

    // Size groups of larger files (largest first, as step 3 sorted them) are compared
    // in stages; the small files are keyed meanwhile.
    std::vector<std::pair<std::size_t, std::size_t>> largeGroups;
    std::vector<std::size_t> smallFiles;
    for (const auto& [begin, end] : SizeGroups(entries))
    {
        if (!CopyFinder::HashedWhole(entries[begin].size))
            largeGroups.emplace_back(begin, end);
        else
            for (std::size_t i = begin; i < end; ++i)
                smallFiles.push_back(i);
    }
    SortByFolder(smallFiles, entries);
    const auto smallChunks = Chunks(smallFiles.size());
    std::vector<std::uint64_t> keys(m);
    inParallel(largeGroups.size() + smallChunks.size(), [&](CopyFinder& finder, const CopyFinder::Opener& open,
                                                            std::size_t k) {
        if (k < largeGroups.size())
        {
            const auto [begin, end] = largeGroups[k];
            finder.Process(open, begin, end - begin, entries[begin].size, outcomes.data());
            return;
        }
        const auto [begin, end] = smallChunks[k - largeGroups.size()];
        const std::vector<std::size_t> chunk(smallFiles.begin() + begin, smallFiles.begin() + end);
        finder.KeyEach(open, chunk, keys.data(), outcomes.data());
    });
    if (CancelRequested())
        return;

    // A small file whose size and key no other file shares is unique; the others are hashed.
    std::vector<std::size_t> keyed;
    for (std::size_t i : smallFiles)
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::Keyed)
            keyed.push_back(i);
    std::sort(keyed.begin(), keyed.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(entries[a].size, keys[a], a) < std::tie(entries[b].size, keys[b], b);
    });
    std::vector<std::size_t> toHash;
    for (std::size_t begin = 0; begin < keyed.size();)
    {
        std::size_t end = begin + 1;
        const auto same = [&](std::size_t a, std::size_t b) {
            return entries[a].size == entries[b].size && keys[a] == keys[b];
        };
        while (end < keyed.size() && same(keyed[begin], keyed[end]))
            ++end;
        if (end - begin == 1)
        {
            outcomes[keyed[begin]].kind = CopyFinder::Outcome::Kind::Unique;
            ++decided;
        }
        else
        {
            toHash.insert(toHash.end(), keyed.begin() + begin, keyed.begin() + end);
        }
        begin = end;
    }
    SortByFolder(toHash, entries);
    const auto hashChunks = Chunks(toHash.size());
    inParallel(hashChunks.size(), [&](CopyFinder& finder, const CopyFinder::Opener& open, std::size_t k) {
        const std::vector<std::size_t> chunk(toHash.begin() + hashChunks[k].first, toHash.begin() + hashChunks[k].second);
        finder.HashEach(open, chunk, outcomes.data());
    });
    if (CancelRequested())
        return;

    // Files that could not be read are logged in the order step 2 sorted them
    // (largest first, then by path, descending), whichever thread met them.
    std::map<std::size_t, wxString> readErrors(mine.m_readErrors.begin(), mine.m_readErrors.end());
    readErrors.insert(helpers.m_readErrors.begin(), helpers.m_readErrors.end());
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < m; ++i)
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable ||
            outcomes[i].kind == CopyFinder::Outcome::Kind::ReadError)
            failed.push_back(i);
    std::sort(failed.begin(), failed.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].size != entries[b].size)
            return entries[a].size > entries[b].size;
        return m_entries.ComparePaths(entries[a], entries[b]) > 0;
    });
    for (std::size_t i : failed)
    {
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable)
            wxLogError("File is not Readable: %s", m_entries.PathText(i));
        else
            wxLogError("Error: %s, File: %s", readErrors[i], m_entries.PathText(i));
    }

    // Every entry stays for step 5, which walks all m of them: the files without a
    // copy are marked with size 0 and sorted to the front, where the walk drops them.
    for (std::size_t i = 0; i < m; ++i)
    {
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::Copy)
            entries[i].digest = outcomes[i].digest;
        else
            entries[i].size = 0;
    }
    const auto copies = std::partition(entries.begin(), entries.end(),
                                       [](const FileEntries::Entry& e) { return e.size == 0; });
    std::sort(copies, entries.end(), [this](const FileEntries::Entry& a, const FileEntries::Entry& b) {
        if (a.digest != b.digest)
            return a.digest < b.digest;
        if (a.size != b.size)
            return a.size < b.size;
        return m_entries.ComparePaths(a, b) < 0;
    });

    SetStatus("Step 5/6: Comparing file hashes ...");
    KeepRepeatedKeys(
        entries,
        [](const FileEntries::Entry& a, const FileEntries::Entry& b) {
            return a.size != 0 && b.size != 0 && a.digest == b.digest;
        },
        [this](std::size_t i) { ReportProgress(i); });
}
