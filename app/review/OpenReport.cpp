// SPDX-License-Identifier: MIT
#include "app/review/OpenReport.h"

#include <memory>

#include <wx/filedlg.h>
#include <wx/log.h>

#include "Common/FileNameBytes.h"
#include "app/review/ReviewFrame.h"
#include "engine/clean/CleanReport.h"
#include "engine/model/BytePath.h"

void ChooseReportForReview(wxWindow* parent, const wxString& folder)
{
    wxFileDialog dialog(parent, "Open a Twinlode JSON result", folder, wxEmptyString,
                        "Twinlode JSON results (*.json)|*.json|All files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    OpenReportForReview(parent, FileNameToBytes(dialog.GetPath()));
    wxLog::FlushActive();
}

ReviewFrame* OpenReportForReview(wxWindow* parent, const std::string& path)
{
    auto groups = std::make_shared<ResultGroups>();
    if (const Trouble why = ReadCleanReport(path, *groups))
    {
        wxLogError("Cannot review \"%s\": %s.", FileNameFromBytes(path), wxString::FromUTF8(why->text));
        return nullptr;
    }
    auto* review = new ReviewFrame(parent, FileNameFromBytes(std::string(BytePath::Name(path))), std::move(groups));
    review->Show();
    return review;
}
