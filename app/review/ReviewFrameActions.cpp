// SPDX-License-Identifier: MIT
// What the review window does to files: the clean-up of the marked files, and opening
// a file or its folder.
#include "app/review/ReviewFrame.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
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
    if (action == CleanUpJob::Action::Trash)
    {
        m_lastTrashed.clear();
        for (const FileOutcome& file : outcome.files)
            if (file.act == FileOutcome::Act::Trashed)
                m_lastTrashed.push_back(file);
    }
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

void ReviewFrame::UndoMoveToTrash()
{
    if (m_lastTrashed.empty() || m_session->IsRunning())
        return;
    m_session->Start<RestoreOutcome>(
        [trashed = m_lastTrashed](RunObserver& observer) { return RestoreTrashed(trashed, observer); },
        [this](RestoreOutcome outcome) { UndoEnded(outcome); });
}

void ReviewFrame::UndoEnded(const RestoreOutcome& outcome)
{
    m_model->Record(outcome.files);
    // What stays in the trash can be tried again; what came back, or was not reached
    // before a stop, stays as the outcome says.
    std::vector<FileOutcome> left;
    for (const FileOutcome& file : outcome.files)
        if (file.act == FileOutcome::Act::Trashed)
            left.push_back(file);
    m_lastTrashed = std::move(left);
    ShowTotals();
    Say(wxString());
    if (m_closeAfterRun)
    {
        Close();
        return;
    }

    wxString summary = wxString::Format("Put back %s from the trash.", FileCount(outcome.restored));
    if (outcome.leftInTrash > 0)
    {
        summary += "\n" + FileCount(outcome.leftInTrash) + (outcome.leftInTrash == 1 ? " stays" : " stay") +
                   " in the trash:";
        std::size_t told = 0;
        const std::size_t kTold = 10;
        for (const FileOutcome& file : m_lastTrashed)
            if (file.problem && told++ < kTold)
                summary += "\n" + zsFileCommon::DisplayNameFromBytes(m_selection->File(file.file).path,
                                                                     zsFileCommon::NameForm::Visible) +
                           ": " + wxString::FromUTF8(file.problem->text);
        if (told > kTold)
            summary += wxString::Format("\n... and %zu more.", told - kTold);
    }
    if (outcome.kind == RestoreOutcome::Kind::Interrupted)
        summary = "Stopped. " + summary + "\nThe files not reached stay in the trash.";
    wxMessageDialog done(this, summary, "Undo Move to Trash",
                         wxOK | (outcome.leftInTrash > 0 ? wxICON_WARNING : wxICON_INFORMATION));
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
