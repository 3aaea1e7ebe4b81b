// Steps 2 and 3: every file gets its size; only sizes that occur twice stay.
#include <algorithm>

#include <sys/stat.h>

#include "engine/FolderHandles.h"

#include "engine/KeepRepeated.h"
#include "engine/WorkerThread.h"

namespace
{
// Length of a regular file, or 0 for anything that is gone, unreadable or no longer
// a regular file: such entries are dropped together with the empty files.
std::uint64_t RegularFileSize(FolderHandles& folders, const FileEntries::Entry& entry)
{
    const int folder = folders.Folder(entry);
    struct stat st;
    if (folder < 0 || fstatat(folder, folders.Name(entry), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}
} // namespace

void WorkerThread::CompareSizes()
{
    auto& entries = m_entries.Entries();
    const std::size_t n = entries.size();
    m_progressTotal = n;
    if (n == 0)
        return;

    SetStatus("Step 2/6: Reading file sizes ...");
    FolderHandles folders(m_entries);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ReportProgress(i);
        if (CancelRequested())
            return;
        entries[i].size = RegularFileSize(folders, entries[i]);
        if (entries[i].size != 0)
            entries[kept++] = entries[i];
    }
    entries.resize(kept);
    std::sort(entries.begin(), entries.end(),
              [](const FileEntries::Entry& a, const FileEntries::Entry& b) { return a.size > b.size; });

    SetStatus("Step 3/6: Comparing file sizes ...");
    KeepRepeatedKeys(
        entries, [](const FileEntries::Entry& a, const FileEntries::Entry& b) { return a.size == b.size; },
        [this](std::size_t i) { ReportProgress(i); });
}
