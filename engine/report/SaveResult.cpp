// SPDX-License-Identifier: MIT
#include "engine/report/SaveResult.h"

#include "engine/job/SearchFolders.h"
#include "engine/model/ResultGroups.h"
#include "engine/report/ResultFile.h"

// Flattens the result's groups into entries and writes them under a local job, so the caller's
// result keeps its own output settings.
bool SaveResult(const SearchResult& result, const wxString& outputFile, PageOrientation orientation,
                const std::function<bool()>& cancelled)
{
    SearchJob job = WithWholeFolders(result.job);
    job.outputFile = outputFile;
    job.pdfOrientation = orientation;
    const FileEntries groups = EntriesOf(*result.groups);
    // The header refers to `job`, which must outlive this call.
    return WriteResultInPlace({job, result.filesSearched, result.skipped}, groups, cancelled);
}
