// Steps 4 and 5: same-size files get their SHA-256; only digests that occur twice stay.
#include <algorithm>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/FileHasher.h"
#include "engine/KeepRepeated.h"
#include "engine/WorkerThread.h"

void WorkerThread::CompareHash()
{
    auto& entries = m_entries.Entries();
    const std::size_t m = entries.size();
    m_progressTotal = m;
    if (m == 0)
        return;

    SetStatus("Step 4/6: Calculating file hashes ...");
    FileHasher hasher([this] { return CancelRequested(); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        ReportProgress(i);
        if (CancelRequested())
            return;
        const std::string path = m_entries.Path(i);
        wxString error;
        switch (hasher.Hash(path, entries[i].digest, error))
        {
        case FileHasher::Result::Ok:
            entries[kept++] = entries[i];
            break;
        case FileHasher::Result::NotReadable:
            wxLogError("File is not Readable: %s", zsFileCommon::DisplayName(FileNameFromBytes(path)));
            break;
        case FileHasher::Result::ReadError:
            wxLogError("Error: %s, File: %s", error, zsFileCommon::DisplayName(FileNameFromBytes(path)));
            break;
        case FileHasher::Result::Cancelled:
            return;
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
