// WorkerThread, steps 2 and 3: every file gets its size; only sizes that occur twice stay.
#include <algorithm>
#include <cerrno>
#include <tuple>

#include <sys/stat.h>

#include <wx/log.h>

#include "engine/EqualRuns.h"
#include "engine/FileKey.h"
#include "engine/FolderHandles.h"
#include "engine/WorkerThread.h"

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
    const int folder = folders.Folder(entry);
    struct stat st;
    if (folder < 0 || fstatat(folder, folders.Name(entry), &st, AT_SYMLINK_NOFOLLOW) != 0)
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

    FolderHandles folders(m_entries);
    std::vector<Identity> identities;
    identities.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        ReportProgress(i);
        if (CancelRequested())
            return;
        // Empty files, anything that is no longer a regular file, and files outside the
        // size range get size 0 and go; those outside the range were never searched.
        const Measured m = Measure(folders, entries[i]);
        if (m.unreadable)
        {
            wxLogError("File is not Readable: %s", m_entries.PathText(i));
            m_skipped.push_back({m_entries.Path(i), wxSysErrorMsgStr(m.error)});
        }
        const bool inRange = !m.regular || m_sizeRange.Contains(m.key.size);
        if (!inRange)
            --m_filesFound;
        entries[i].size = m.regular && inRange ? m.key.size : 0;
        if (entries[i].size != 0)
        {
            identities.push_back(Identity{m.key.device, m.key.inode, i});
            // The digest cache's lookups in step 4 use this key rather than measure
            // every candidate again.
            entries[i].measured = {m.key.device, m.key.inode, m.key.mtimeNs, m.key.ctimeNs};
        }
    }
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
