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


namespace
{
// What the window says of each act.
struct ActWords
{
    const char* title;     // the menu's command, the boxes' title
    // This and `done` are format strings that take exactly one string, the count and size
    // together, so a new text must hold one %s and no other conversion.
    const char* question;  // with the files and bytes
    const char* yes;
    const char* done;      // with the files and bytes
};

// Trash leaves the switch and shares the return at the end, so every path gives a value. With no
// default case, a compiler can warn when an action is added without words.
ActWords WordsOf(CleanUpJob::Action action)
{
    switch (action)
    {
    case CleanUpJob::Action::HardLink:
        return {"Replace by Hard Links", "Replace %s by hard links to the file each group keeps?", "&Replace",
                "Replaced %s by hard links."};
    case CleanUpJob::Action::Dedupe:
        return {"Share Storage",
                "Let %s share the storage of the file each group keeps? Each stays a file of its own, with its "
                "own name, owner, mode and times; a later change to one is written apart.",
                "&Share", "Shared the storage of %s."};
    case CleanUpJob::Action::Trash: break;
    }
    return {"Move to Trash", "Move %s to the trash?", "Move to &Trash", "Moved %s to the trash."};
}
} // namespace

// Asks first, then hands the worker a plan made here on the window's thread from the marks as they
// are now. The plan and job are copied into the lambda, but the selection is only referred to, so
// m_selection must not be replaced before the job ends.
void ReviewFrame::CleanUpMarked(CleanUpJob::Action action)
{
    // The Delete key comes straight here, past the menu's greyed-out items, so both conditions are
    // checked again.
    if (m_selection->MarkedFiles() == 0 || m_session->IsRunning())
        return;
    const ActWords words = WordsOf(action);
    const wxString what = FileCount(m_selection->MarkedFiles()) + " (" + ByteSizeText(m_selection->MarkedBytes()) + ")";
    wxMessageDialog confirm(this,
                            wxString::Format(words.question, what) +
                                "\n\nEach file is compared with the file kept just before it is changed; a "
                                "file that changed since the search is left alone.",
                            words.title, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    confirm.SetYesNoLabels(words.yes, "&Cancel");
    if (confirm.ShowModal() != wxID_YES)
        return;

    CleanUpJob job;
    job.action = action;
    // A hard link and shared storage stay on one file system: each copy pairs with the
    // file kept on its own.
    const CleanSelection::Pairing pairing =
        action == CleanUpJob::Action::Trash ? CleanSelection::Pairing::Group : CleanSelection::Pairing::FileSystem;
    // The worker reads only the selection's files, which never change; the marks stay
    // as they are until the outcome comes back here.
    m_session->Start<CleanUpOutcome>(
        [&selection = *m_selection, job, plan = m_selection->Plan(CleanSelection::Tell::Marked, pairing)](
            RunObserver& observer) { return CarryOut(selection, plan, job, observer, CleanUpLines()); },
        [this, action](CleanUpOutcome outcome) { CleanUpEnded(action, outcome); });
}

void ReviewFrame::CleanUpEnded(CleanUpJob::Action action, const CleanUpOutcome& outcome)
{
    // Comes before the totals, since recording the outcome takes marks off the files it covers.
    const std::size_t resolved = m_model->Record(outcome.files);
    // Linking or sharing leaves the undo list of an earlier move as it was; a new move to the
    // trash replaces it, even when nothing could be moved.
    if (action == CleanUpJob::Action::Trash)
    {
        m_lastTrashed.clear();
        for (const FileOutcome& file : outcome.files)
            if (file.act == FileOutcome::Act::Trashed)
                m_lastTrashed.push_back(file);
    }
    ShowTotals();
    AfterCleanUp(resolved);
    // A box here would hold up a window that is only waiting for this job to end before it closes.
    if (m_session->ClosingAfterJob())
        return;

    const ActWords words = WordsOf(action);
    wxString summary = wxString::Format(words.done, FileCount(outcome.handled) + " (" +
                                                        ByteSizeText(outcome.handledBytes) + ")");
    if (outcome.leftAlone > 0)
        summary += "\n" + FileCount(outcome.leftAlone) + (outcome.leftAlone == 1 ? " was" : " were") +
                   " left alone: the last column says why.";
    // Put in front last, so that the counts of what was done before the stop stay in the text.
    if (outcome.kind == CleanUpOutcome::Kind::Interrupted)
        summary = "Stopped. " + summary + "\nThe other marked files were not touched.";
    wxMessageDialog done(this, summary, words.title,
                         wxOK | (outcome.leftAlone > 0 ? wxICON_WARNING : wxICON_INFORMATION));
    done.ShowModal();
}

// The worker gets its own copy of the list; m_lastTrashed stays as it is until UndoEnded replaces
// it with what is left.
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
    // In this outcome, Trashed marks a file that is still in the trash, so the new undo list holds
    // just those.
    for (const FileOutcome& file : outcome.files)
        if (file.act == FileOutcome::Act::Trashed)
            left.push_back(file);
    m_lastTrashed = std::move(left);
    ShowTotals();
    Say(wxString());
    if (m_session->ClosingAfterJob())
        return;

    wxString summary = wxString::Format("Put back %s from the trash.", FileCount(outcome.restored));
    if (outcome.leftInTrash > 0)
    {
        summary += "\n" + FileCount(outcome.leftInTrash) + (outcome.leftInTrash == 1 ? " stays" : " stay") +
                   " in the trash:";
        std::size_t told = 0;
        const std::size_t kTold = 10;
        // The counter goes on past the limit although only ten files are listed: with 13 problems
        // it ends at 13, and the line below reads "... and 3 more". Files without a problem are
        // not counted. The loop reads m_lastTrashed, so it relies on the list having been replaced
        // above.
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

// Does nothing when a group row or no row is selected, as SelectedFile then gives null.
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
