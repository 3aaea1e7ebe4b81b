// SPDX-License-Identifier: MIT
#include "tests/support/ResultFiles.h"

#include "Common/FileNameBytes.h"
#include "engine/report/ResultFile.h"
#include "engine/report/StagedFile.h"

namespace testfiles
{
FileEntries ResultModel(const std::vector<ModelFile>& files)
{
    FileEntries entries;
    for (const ModelFile& f : files)
    {
        entries.AddFile(entries.AddFolder(f.folder), f.name);
        // Files given the same group number get equal digests, here through the entry AddFile has
        // just put last.
        entries[entries.size() - 1].size = f.size;
        entries[entries.size() - 1].digest.fill(f.group);
    }
    return entries;
}

bool WriteResult(const ResultFacts& facts, const FileEntries& groups, const std::function<bool()>& cancelled)
{
    SearchJob job = facts.job;
    job.startFolder = FileNameFromBytes(facts.startFolder);
    const ReportHeader header{job, facts.filesSearched, facts.skipped};
    StagedFile draft(facts.job.outputFile);
    // The chain stops at the first step that fails, so Commit is reached only when the draft is
    // open and WriteResultFile has reported success.
    return draft.IsOk() && WriteResultFile(header, groups, draft, cancelled) && draft.Commit();
}
} // namespace testfiles
