// Steps 4 and 5: same-size files get their SHA-256; only digests that occur twice stay.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/CopyFinder.h"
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

    // Size groups are independent: this thread and one helper take them in turn (the
    // largest files come first, which keeps the two busy until the end). Only this
    // thread reports and logs; the helper just decides outcomes.
    const auto groups = SizeGroups(entries);
    std::vector<CopyFinder::Outcome> outcomes(m);
    std::atomic<std::size_t> nextGroup{0};
    std::atomic<std::size_t> decided{0};
    std::atomic<bool> stop{false};
    const CopyFinder::PathOf pathOf = [this](std::size_t i) { return m_entries.Path(i); };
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
    auto work = [&](CopyFinder& finder) {
        for (std::size_t g; !stop && (g = nextGroup++) < groups.size();)
        {
            const auto [begin, end] = groups[g];
            finder.Process(pathOf, begin, end - begin, entries[begin].size, outcomes.data());
        }
    };

    CopyFinder mine = makeFinder(true);
    CopyFinder helpers = makeFinder(false);
    std::atomic<bool> helperDone{false};
    std::thread helper;
    if (groups.size() > 1 && std::thread::hardware_concurrency() > 1)
        helper = std::thread([&] {
            work(helpers);
            helperDone = true;
        });
    work(mine);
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
    if (CancelRequested())
        return;

    // Messages in list order, whichever thread met the file.
    std::map<std::size_t, wxString> readErrors(mine.m_readErrors.begin(), mine.m_readErrors.end());
    readErrors.insert(helpers.m_readErrors.begin(), helpers.m_readErrors.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        const CopyFinder::Outcome& outcome = outcomes[i];
        switch (outcome.kind)
        {
        case CopyFinder::Outcome::Kind::Copy:
            entries[i].digest = outcome.digest;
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
