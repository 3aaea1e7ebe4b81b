// Step 6, JSON: the run's facts and its groups as one document (see ResultJson.h).
// The PDF page orientation is no option of a search and stays out of it.
#include "Common/zwxFileCommon.h"
#include "engine/report/ResultJson.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesJSON()
{
    JsonRunFacts facts;
    facts.startFolder = FileNameToBytes(m_startFolder);
    auto& options = facts.options;
    options["sub_folders"] = m_searchSubFolders;
    options["hidden"] = m_includeHidden;
    options["use_filespec"] = m_useFilespec;
    options["filespec"] = JsonText(m_filespec);
    options["excludes"] = nlohmann::ordered_json::array();
    for (const wxString& glob : m_excludes)
        options["excludes"].push_back(JsonText(glob));
    options["min_size"] = m_sizeRange.min;
    // No upper bound is null rather than 2^64 - 1, which many JSON readers cannot hold.
    options["max_size"] = nullptr;
    if (m_sizeRange.max != SizeRange{}.max)
        options["max_size"] = m_sizeRange.max;
    options["one_file_system"] = m_oneFileSystem;
    facts.filesSearched = m_filesFound;
    facts.skipped = m_skipped;
    return WriteResultJson(m_draft->Path(), m_outputFile, m_entries, facts, [this] { return CancelRequested(); });
}
