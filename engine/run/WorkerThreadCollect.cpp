// SPDX-License-Identifier: MIT
// WorkerThread, step 1: the search job becomes the list of candidate files.
#include <optional>
#include <utility>
#include <vector>

#include <malloc.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/job/SearchFolders.h"
#include "engine/run/WorkerThread.h"
#include "engine/walk/DirectoryWalker.h"

std::uint64_t WorkerThread::CollectFiles()
{
    m_entries.Clear();
    // Address space for a million files, taken before the walk: pages never touched
    // cost no memory. The lists then grow in place; grown by doubling, each was copied
    // whole at every step, the old and the new copy resident at once, and adding the
    // files took twice as long.
    constexpr std::size_t kFilesReserved = 1 << 20;
    m_entries.Reserve(kFilesReserved, kFilesReserved * 32);
    WalkOptions options;
    options.searchSubFolders = m_job.searchSubFolders;
    options.includeHidden = m_job.includeHidden;
    options.oneFileSystem = m_job.oneFileSystem;
    options.skipTrash = !m_job.searchTrash;
    for (const wxString& glob : m_job.excludes)
        options.excludes.push_back(FileNameToBytes(glob));
    if (m_job.useFilespec && !m_job.filespec.empty())
        for (const wxString& piece : zsFileCommon::SplitFields(m_job.filespec, ';'))
            options.patterns.push_back(piece);
    const std::vector<SearchFolder> folders = m_job.FoldersSearched();
    // Each folder is walked once, as its own tree: a walk leaves out the other folders
    // it meets, and their files take the role of their own folder.
    std::vector<std::optional<FileId>> ids;
    if (folders.size() > 1)
        for (const SearchFolder& folder : folders)
            ids.push_back(FolderId(folder.path));

    std::uint64_t found = 0;
    for (std::size_t k = 0; k < folders.size(); ++k)
    {
        const SearchFolder& folder = folders[k];
        options.walkedApart.clear();
        for (std::size_t other = 0; other < ids.size(); ++other)
            if (other != k && ids[other])
                options.walkedApart.push_back(*ids[other]);
        DirectoryWalker walker(options, [this] { return CancelRequested(); });
        const std::uint32_t firstFolder = m_entries.FolderCount();
        m_entries.BeginStartFolder();
        const DirectoryWalker::Result walked = walker.Walk(FileNameToBytes(folder.path), m_entries);
        if (folder.reference)
            m_entries.MarkReferencesFrom(firstFolder);
        for (const DirectoryWalker::FolderError& error : walked.folderErrors)
        {
            wxLogSysError(error.error, "Cannot enumerate files in directory '%s'",
                          zsFileCommon::DisplayNameFromBytes(error.path, zsFileCommon::NameForm::Visible));
            m_skipped.push_back({error.path, wxSysErrorMsgStr(error.error)});
        }
        found += walked.found;
        if (CancelRequested())
            break;
    }
    // The walk's threads freed what each folder needed as its files joined the list, in
    // an order that leaves free pages among used ones; they go back to the system
    // before the hashing step takes its buffers, so that they do not add to its peak.
    malloc_trim(0);
    return found;
}
