// WorkerThread, step 1: the search job becomes the list of candidate files.
#include <utility>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/run/WorkerThread.h"
#include "engine/walk/DirectoryWalker.h"

std::uint64_t WorkerThread::CollectFiles()
{
    m_entries.Clear();
    const std::string start = FileNameToBytes(m_job.startFolder);

    WalkOptions options{m_job.searchSubFolders, m_job.includeHidden, {}, m_job.oneFileSystem, {}};
    for (const wxString& glob : m_job.excludes)
        options.excludes.push_back(FileNameToBytes(glob));
    if (m_job.useFilespec && !m_job.filespec.empty())
        for (const wxString& piece : zsFileCommon::SplitFields(m_job.filespec, ';'))
            options.patterns.push_back(piece);
    DirectoryWalker walker(std::move(options), [this] { return CancelRequested(); });
    const DirectoryWalker::Result walked = walker.Walk(start, m_entries);
    for (const DirectoryWalker::FolderError& folder : walked.folderErrors)
    {
        wxLogSysError(folder.error, "Cannot enumerate files in directory '%s'",
                      zsFileCommon::DisplayNameFromBytes(folder.path, zsFileCommon::NameForm::Visible));
        m_skipped.push_back({folder.path, wxSysErrorMsgStr(folder.error)});
    }
    return walked.found;
}
