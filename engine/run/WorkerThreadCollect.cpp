// WorkerThread, step 1: the search job becomes the list of candidate files.
#include <utility>

#include <wx/filefn.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/run/WorkerThread.h"
#include "engine/walk/DirectoryWalker.h"

namespace
{
// An empty piece collects every file.
bool Matches(const wxString& piece, const wxString& name)
{
    return piece.empty() || wxMatchWild(piece, name, false);
}

bool MatchesAny(const wxArrayString& pieces, size_t count, const wxString& name)
{
    for (size_t k = 0; k < count; ++k)
        if (Matches(pieces[k], name))
            return true;
    return false;
}
} // namespace

std::uint64_t WorkerThread::CollectFiles()
{
    m_entries.Clear();
    const std::string start = FileNameToBytes(m_job.startFolder);

    // One walker for all pieces, so that a folder it cannot open is logged once.
    WalkOptions options{m_job.searchSubFolders, m_job.includeHidden, {}, m_job.oneFileSystem};
    for (const wxString& glob : m_job.excludes)
        options.excludes.push_back(FileNameToBytes(glob));
    DirectoryWalker walker(std::move(options), [this] { return CancelRequested(); });
    const std::uint64_t found = WalkPieces(walker, start);
    for (const DirectoryWalker::FolderError& error : walker.FolderErrors())
        m_skipped.push_back({error.path, wxSysErrorMsgStr(error.error)});
    return found;
}

std::uint64_t WorkerThread::WalkPieces(DirectoryWalker& walker, const std::string& start)
{
    if (!m_job.useFilespec || m_job.filespec.empty())
        return walker.Walk(start, [](std::string_view) { return true; }, m_entries);

    const wxArrayString pieces = zsFileCommon::SplitFields(m_job.filespec, ';');
    const size_t n = pieces.size();
    BeginStep(Step::CollectFiles, n);
    std::uint64_t found = 0;
    for (size_t i = 0; i < n && !m_cancelled; ++i)
    {
        ReportProgress(i);
        // A name that an earlier piece already matched was collected by that piece's
        // walk; collecting it again would report the file as a copy of itself.
        auto accept = [&pieces, i](std::string_view bytes) {
            const wxString name = FileNameFromBytes(bytes);
            return Matches(pieces[i], name) && !MatchesAny(pieces, i, name);
        };
        found += walker.Walk(start, accept, m_entries);
    }
    return found;
}
