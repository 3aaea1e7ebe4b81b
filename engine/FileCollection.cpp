// Step 1: the search job becomes the list of candidate files.
#include <wx/filefn.h>

#include "Common/zwxFileCommon.h"
#include "engine/DirectoryWalker.h"
#include "engine/WorkerThread.h"

namespace
{
bool MatchesAny(const wxArrayString& pieces, size_t count, const wxString& name)
{
    for (size_t k = 0; k < count; ++k)
        if (wxMatchWild(pieces[k], name, false))
            return true;
    return false;
}
} // namespace

std::uint64_t WorkerThread::CollectFiles()
{
    m_entries.Clear();
    const WalkOptions options{m_searchSubFolders, m_includeHidden};
    const std::string start = FileNameToBytes(m_startFolder);
    auto cancelled = [this] { return CancelRequested(); };

    if (!m_useFilespec || m_filespec.empty())
    {
        DirectoryWalker walker(options, [](std::string_view) { return true; }, cancelled);
        return walker.Walk(start, m_entries);
    }

    const wxArrayString pieces = zsFileCommon::SplitFields(m_filespec, ';');
    const size_t n = pieces.size();
    m_progressTotal = n;
    std::uint64_t found = 0;
    for (size_t i = 0; i < n && !m_cancelled; ++i)
    {
        SetStatus(wxString::Format("Step 1/6: Search %i/%i for files matching \"%s\" ...",
                                   static_cast<int>(i + 1), static_cast<int>(n), pieces[i]));
        ReportProgress(i);
        // A name that an earlier piece already matched was collected by that piece's
        // walk; collecting it again would report the file as a copy of itself.
        auto accept = [&pieces, i](std::string_view bytes) {
            const wxString name = FileNameFromBytes(bytes);
            return wxMatchWild(pieces[i], name, false) && !MatchesAny(pieces, i, name);
        };
        DirectoryWalker walker(options, accept, cancelled);
        found += walker.Walk(start, m_entries);
    }
    return found;
}
