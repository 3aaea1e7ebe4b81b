// SPDX-License-Identifier: MIT
// What the review window does to files: the clean-up of the marked files, and opening
// a file or its folder.
#include "app/review/ReviewFrame.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Common/FileNameBytes.h"
#include "app/RunSession.h"
#include "app/review/ShowInFolder.h"
#include "engine/job/HumanUnits.h"


void ReviewFrame::CleanUpMarked(CleanUpJob::Action action)
{
    if (m_selection->MarkedFiles() == 0 || m_session->IsRunning())
        return;
    const bool trash = action == CleanUpJob::Action::Trash;
    const wxString what = FileCount(m_selection->MarkedFiles()) + " (" + ByteSizeText(m_selection->MarkedBytes()) + ")";
    wxMessageDialog confirm(this,
                            (trash ? "Move " + what + " to the trash?"
                                   : "Replace " + what + " by hard links to the file each group keeps?") +
                                "\n\nEach file is compared with the file kept just before it is changed; a "
                                "file that changed since the search is left alone.",
                            trash ? "Move to Trash" : "Replace by Hard Links",
                            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    confirm.SetYesNoLabels(trash ? "Move to &Trash" : "&Replace", "&Cancel");
    if (confirm.ShowModal() != wxID_YES)
        return;

    CleanUpJob job;
    job.action = action;
    // The worker reads only the selection's files, which never change; the marks stay
    // as they are until the outcome comes back here.
    m_session->Start<CleanUpOutcome>(
        [&selection = *m_selection, job, plan = m_selection->Plan(CleanSelection::Tell::Marked)](RunObserver& observer) {
            return CarryOut(selection, plan, job, observer, CleanUpLines());
        },
        [this, action](CleanUpOutcome outcome) { CleanUpEnded(action, outcome); });
}

void ReviewFrame::CleanUpEnded(CleanUpJob::Action action, const CleanUpOutcome& outcome)
{
    const std::size_t resolved = m_model->Record(outcome.files);
    ShowTotals();
    AfterCleanUp(resolved);
    if (m_closeAfterRun)
    {
        Close();
        return;
    }

    const bool trash = action == CleanUpJob::Action::Trash;
    wxString summary = wxString::Format(trash ? "Moved %s (%s) to the trash." : "Replaced %s (%s) by hard links.",
                                        FileCount(outcome.handled), ByteSizeText(outcome.handledBytes));
    if (outcome.leftAlone > 0)
        summary += "\n" + FileCount(outcome.leftAlone) + (outcome.leftAlone == 1 ? " was" : " were") +
                   " left alone: the last column says why.";
    if (outcome.kind == CleanUpOutcome::Kind::Interrupted)
        summary = "Stopped. " + summary + "\nThe other marked files were not touched.";
    wxMessageDialog done(this, summary, trash ? "Move to Trash" : "Replace by Hard Links",
                         wxOK | (outcome.leftAlone > 0 ? wxICON_WARNING : wxICON_INFORMATION));
    done.ShowModal();
}

void ReviewFrame::OpenSelected()
{
    if (const ReportedFile* file = SelectedFile())
        if (!wxLaunchDefaultApplication(FileNameFromBytes(file->path)))
            wxLogError("Could not open \"%s\".", FileNameFromBytes(file->path));
}

void ReviewFrame::ShowSelectedInFolder()
{
    if (const ReportedFile* file = SelectedFile())
        ShowInFolder(file->path);
}
