// Step 6, JSON: the run's facts and its groups as one document (see ResultJson.h).
// The PDF page orientation is no option of a search and stays out of it.
#include "Common/zwxFileCommon.h"
#include "engine/report/ResultJson.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesJSON()
{
    JsonRunFacts facts;
    facts.startFolder = FileNameToBytes(m_job.startFolder);
    auto& options = facts.options;
    options["sub_folders"] = m_job.searchSubFolders;
    options["hidden"] = m_job.includeHidden;
    options["use_filespec"] = m_job.useFilespec;
    options["filespec"] = JsonText(m_job.filespec);
    options["excludes"] = nlohmann::ordered_json::array();
    for (const wxString& glob : m_job.excludes)
        options["excludes"].push_back(JsonText(glob));
    options["min_size"] = m_job.sizeRange.min;
    // No upper bound is null rather than 2^64 - 1, which many JSON readers cannot hold.
    options["max_size"] = nullptr;
    if (m_job.sizeRange.max != SizeRange{}.max)
        options["max_size"] = m_job.sizeRange.max;
    options["one_file_system"] = m_job.oneFileSystem;
    facts.filesSearched = m_filesFound;
    facts.skipped = m_skipped;
    return WriteResultJson(m_draft->Path(), m_job.outputFile, m_entries, facts, [this] { return CancelRequested(); });
}
