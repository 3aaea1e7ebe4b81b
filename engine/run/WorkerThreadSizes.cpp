// SPDX-License-Identifier: MIT
// WorkerThread, steps 2 and 3: every file keeps the size the walk measured; only sizes
// that occur twice stay.
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "engine/job/SizeRange.h"
#include "engine/model/EqualRuns.h"
#include "engine/model/FileId.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/run/WorkerThread.h"

namespace
{
// Logs the files the walk could not measure, in list order. A file gone since it was
// listed is no longer a candidate; any other failure hides a file that may well have
// copies.
void LogUnmeasured(const FileEntries& entries, std::vector<SkippedItem>& skipped)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const int error = entries[i].MeasureError();
        if (error == 0 || error == ENOENT)
            continue;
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
// files; with `keepNames`, each is kept as another name of the earlier entry's file, in
// the order a group lists files.
void DropSecondPaths(FileEntries& list, bool keepNames)
{
    std::vector<FileEntries::Entry>& entries = list.Entries();
    std::vector<std::pair<FileId, std::size_t>> ids;
    ids.reserve(static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const FileEntries::Entry& e) { return e.size != 0; })));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size != 0)
            ids.emplace_back(entries[i].measured.id, i);
    std::sort(ids.begin(), ids.end());
    std::vector<FileEntries::OtherName> otherNames;
    std::size_t first = 0;
    for (std::size_t k = 1; k < ids.size(); ++k)
    {
        if (ids[k].first != ids[k - 1].first)
        {
            first = k;
            continue;
        }
        FileEntries::Entry& second = entries[ids[k].second];
        if (keepNames)
            otherNames.emplace_back(entries[ids[first].second].nameOffset, second);
        second.size = 0;
    }
    if (!keepNames)
        return;
    std::sort(otherNames.begin(), otherNames.end(), [&list](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : list.CompareListed(a.second, b.second) < 0;
    });
    list.KeepOtherNames(std::move(otherNames));
}
} // namespace

void WorkerThread::CompareSizes()
{
    auto& entries = m_entries.Entries();
    const std::size_t n = entries.size();
    BeginStep(Step::ReadSizes, n);
    if (n == 0)
        return;

    // The walk measured every file as it listed it. Empty files, anything that is no
    // longer a regular file, and files outside the size range get size 0 and go; those
    // outside the range were never searched.
    LogUnmeasured(m_entries, m_skipped);
    std::uint64_t outsideRange = 0;
    for (FileEntries::Entry& entry : entries)
        if (entry.MeasuredRegular() && !m_job.sizeRange.Contains(entry.size))
        {
            ++outsideRange;
            entry.size = 0;
        }
    m_filesFound -= outsideRange;
    ReportProgress(n);
    if (CancelRequested())
        return;

    DropSecondPaths(m_entries, KeepsKeys());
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
