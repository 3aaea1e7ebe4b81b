// SPDX-License-Identifier: MIT
#include "app/review/OpenReport.h"

#include <memory>

#include <wx/filedlg.h>
#include <wx/log.h>

#include "Common/FileNameBytes.h"
#include "app/review/ReviewFrame.h"
#include "engine/job/DigestCacheFile.h"
#include "engine/model/BytePath.h"
#include "engine/report/ReadResult.h"

// Takes a report from a path, or from a path picked in a dialog, to a review window on screen. The
// chooser hands over to OpenReportForReview, which reads the whole result first and builds no
// window when that fails.
void ChooseReportForReview(wxWindow* parent, const wxString& folder)
{
    wxFileDialog dialog(parent, "Open a Twinlode JSON result", folder, wxEmptyString,
                        "Twinlode JSON results (*.json)|*.json|All files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    OpenReportForReview(parent, FileNameToBytes(dialog.GetPath()));
    // A GUI log holds its messages back until the program is idle; flushing shows a failed read
    // now.
    wxLog::FlushActive();
}

ReviewFrame* OpenReportForReview(wxWindow* parent, const std::string& path)
{
    SearchResult read;
    if (const Trouble why = ReadResult(path, read))
    {
        wxLogError("Cannot review \"%s\": %s.", FileNameFromBytes(path), wxString::FromUTF8(why->text));
        return nullptr;
    }
    // Searched again as the search window and the command line search: trash folders
    // left out, digests kept in the default cache.
    read.job.searchTrash = false;
    read.job.digestCacheFile = FileNameFromBytes(DefaultDigestCacheFile());
    // Nothing here deletes the frame: wxWidgets destroys a top-level window itself once its close
    // goes through.
    auto* review = new ReviewFrame(parent, FileNameFromBytes(std::string(BytePath::Name(path))), std::move(read));
    review->Show();
    return review;
}
