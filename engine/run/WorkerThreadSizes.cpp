// WorkerThread, steps 2 and 3: every file gets its size; only sizes that occur twice stay.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <tuple>
#include <utility>

#include <sys/stat.h>

#include <wx/log.h>

#include "engine/model/EqualRuns.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/read/FileKey.h"
#include "engine/read/FolderHandles.h"
#include "engine/run/ShareWork.h"
#include "engine/run/WorkerThread.h"

namespace
{
// What the file system says about one path: the file behind it, its length and times.
struct Measured
{
    bool regular = false;  // false also when the path no longer exists
    bool unreadable = false;
    int error = 0;  // why, when unreadable
    FileKey key;
};

Measured Measure(FolderHandles& folders, const FileEntries::Entry& entry)
{
    Measured m;
    struct stat st;
    if (!folders.Stat(entry, st))
    {
        // A file gone since the walk is no longer a candidate; any other failure hides a
        // file that may well have copies.
        m.unreadable = errno != ENOENT;
        m.error = errno;
        return m;
    }
    m.regular = S_ISREG(st.st_mode);
    m.key = FileKey::FromStat(st);
    return m;
}

// What one thread of step 2 measures with (its handles are not shared, and all its
// share of descriptors may go to them), and what it found that only the worker thread
// may log or count.
struct Lane
{
    Lane(const FileEntries& entries, std::size_t descriptors) : folders(entries, descriptors) {}

    FolderHandles folders;
    std::vector<std::pair<std::size_t, int>> unreadable;  // entry and errno, in list order
    std::uint64_t outsideRange = 0;
};

// Step 2 measures in chunks of consecutive entries: the list is in walk order, so a
// chunk covers a few folders, and each thread's handles hit their cache almost always.
constexpr std::size_t kChunk = 1024;

// A path to a file already collected under another path (hard links, a folder
// mounted twice).
struct Identity
{
    std::uint64_t device;
    std::uint64_t inode;
    std::size_t index;
    bool operator<(const Identity& other) const
    {
        return std::tie(device, inode, index) < std::tie(other.device, other.inode, other.index);
    }
};

// Zeroes the size of every entry whose file an earlier entry (in list order) already
// stands for, so that it is dropped with the empty files.
void DropSecondPaths(std::vector<Identity>& identities, std::vector<FileEntries::Entry>& entries)
{
    std::sort(identities.begin(), identities.end());
    for (std::size_t k = 1; k < identities.size(); ++k)
        if (identities[k].device == identities[k - 1].device && identities[k].inode == identities[k - 1].inode)
            entries[identities[k].index].size = 0;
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
            Lane& lane = *lanes[laneNumber];
            for (std::size_t i = k * kChunk; i < std::min(n, (k + 1) * kChunk); ++i)
            {
                if (CancelRequested())
                    return;
                // Empty files, anything that is no longer a regular file, and files outside
                // the size range get size 0 and go; those outside the range were never searched.
                const Measured m = Measure(lane.folders, entries[i]);
                if (m.unreadable)
                    lane.unreadable.emplace_back(i, m.error);
                const bool inRange = !m.regular || m_job.sizeRange.Contains(m.key.size);
                if (!inRange)
                    ++lane.outsideRange;
                entries[i].size = m.regular && inRange ? m.key.size : 0;
                // The digest cache's lookups in step 4 use this key rather than measure
                // every candidate again.
                if (entries[i].size != 0)
                    entries[i].measured = {m.key.device, m.key.inode, m.key.mtimeNs, m.key.ctimeNs};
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

    // Logged in list order, whichever thread met them; each thread took its chunks in
    // list order, so its own findings are in order already.
    std::vector<std::pair<std::size_t, int>> unreadable;
    unreadable.reserve(onWorker.unreadable.size() + onHelper.unreadable.size());
    std::merge(onWorker.unreadable.begin(), onWorker.unreadable.end(), onHelper.unreadable.begin(),
               onHelper.unreadable.end(), std::back_inserter(unreadable));
    for (const auto& [i, error] : unreadable)
    {
        // A file that found no descriptor left is not unreadable: the run says why.
        if (OutOfHandles(error))
            wxLogError("Error: %s, File: %s", wxSysErrorMsgStr(error),
                       m_entries.PathText(i, zsFileCommon::NameForm::Visible));
        else
            wxLogError("File is not Readable: %s", m_entries.PathText(i, zsFileCommon::NameForm::Visible));
        m_skipped.push_back({m_entries.Path(i), wxSysErrorMsgStr(error)});
    }
    m_filesFound -= onWorker.outsideRange + onHelper.outsideRange;
    if (CancelRequested())
        return;

    std::vector<Identity> identities;
    identities.reserve(static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const FileEntries::Entry& e) { return e.size != 0; })));
    for (std::size_t i = 0; i < n; ++i)
        if (entries[i].size != 0)
            identities.push_back(Identity{entries[i].measured.device, entries[i].measured.inode, i});
    DropSecondPaths(identities, entries);
    std::vector<Identity>().swap(identities);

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
