// One run of the duplicate search on a background thread:
//   step 1 collect files, 2-3 group by size, 4-5 group by SHA-256, 6 write the result.
// Progress goes to the receiver through SetWorkerProgress; the run ends with its
// outcome (SetWorkerOutcome), the final 100% report, and one wxEVT_THREAD event
// (ID_WORKER_EVENT, payload -1), in that order.
// The thread is joinable: its owner Wait()s for it after the end event, so that the
// thread is gone before the owner, or the toolkit at exit, cleans up.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "engine/job/SearchJob.h"
#include "engine/model/FileEntries.h"
#include "engine/model/SkippedItem.h"
#include "engine/run/CancelLatch.h"
#include "engine/run/RunSteps.h"
#include "engine/run/WorkerReceiver.h"
#include "engine/walk/DirectoryWalker.h"

class WorkerThread : public wxThread
{
public:
    WorkerThread(WorkerReceiver* frame, const SearchJob& job);

protected:
    ExitCode Entry() override;

private:
    // The search job, the worker's own copy from the constructor on.
    wxString m_startFolder;
    wxString m_outputFile;
    bool m_searchSubFolders;
    bool m_includeHidden;
    bool m_useFilespec;
    wxString m_filespec;
    std::int32_t m_pdfOrientation;  // wxPORTRAIT (1) or wxLANDSCAPE (2)
    std::vector<wxString> m_excludes;
    SizeRange m_sizeRange;
    bool m_oneFileSystem;
    wxString m_digestCacheFile;     // empty: no digest cache
    bool m_writeEmptyResult;

    void FindFiles();
    std::uint64_t CollectFiles();   // step 1
    // The walk of step 1, once per piece of the file specification when there is one.
    std::uint64_t WalkPieces(DirectoryWalker& walker, const std::string& start);
    void CompareSizes();            // steps 2 and 3
    void CompareHash();             // steps 4 and 5
    bool WriteResult();             // step 6: the writer chosen by the extension

    // The only place a step's status line and the count its percentages are taken
    // against change; a step that is skipped may begin without reporting.
    void BeginStep(Step step, std::uint64_t total);
    void SetStatus(const wxString& status);
    void ReportProgress(std::uint64_t done);
    bool CancelRequested() { return m_cancelled.Poll(); }

    WorkerReceiver* m_frame;
    std::uint64_t m_filesFound = 0;
    std::uint64_t m_progressTotal = 0;
    std::uint64_t m_duplicates = 0;
    std::optional<std::uint64_t> m_digestsFromCache;  // set when the run used a digest cache
    bool m_summaryReached = false;  // FindFiles got through step 6
    wxString m_status;
    FileEntries m_entries;
    // Each folder or file that could not be read, with why, in the order logged.
    std::vector<SkippedItem> m_skipped;

    CancelLatch m_cancelled{*m_frame};
    bool m_statusSent = false;  // m_status unchanged since the last report
    int m_lastPercent = -1;
};
