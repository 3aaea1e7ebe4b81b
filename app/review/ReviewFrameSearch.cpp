// SPDX-License-Identifier: MIT
// Search Again: the window's search run anew on the session, its groups shown in place
// of the old ones with the marks of the files unchanged since. Save Report As: the
// groups as they stand, through the engine's writers.
#include "app/review/ReviewFrame.h"

#include <wx/filedlg.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "app/AskPageOrientation.h"
#include "app/RunSession.h"
#include "app/ShowRunOutcome.h"
#include "engine/job/HumanUnits.h"
#include "engine/job/OutputChecks.h"
#include "engine/job/ResultFormat.h"
#include "engine/report/SaveResult.h"
#include "engine/run/RunToEnd.h"

void ReviewFrame::SearchAgain()
{
    if (m_session->IsRunning())
        return;
    // The groups come back in the outcome; no file is written.
    SearchJob job = m_result.job;
    job.outputFile.clear();
    job.keepGroups = true;
    job.writeEmptyResult = true;
    m_session->Start<std::optional<RunOutcome>>(
        [job](RunObserver& observer) { return RunToEnd(job, observer); },
        [this](std::optional<RunOutcome> outcome) { SearchEnded(std::move(outcome)); });
}

void ReviewFrame::SearchEnded(std::optional<RunOutcome> ended)
{
    if (m_session->ClosingAfterJob())
        return;
    const RunOutcome* outcome = SearchSummary(ended);
    if (!outcome)
        return;
    m_result.filesSearched = outcome->filesSearched;
    m_result.skipped = outcome->skipped;
    m_result.groups = outcome->groups ? outcome->groups : std::make_shared<const ResultGroups>();
    ShowGroups(m_result.groups);
    Say(wxString::Format("Searched %s files again.", GroupedNumber(outcome->filesSearched)));
    // What could not be read, after the groups are in sight.
    if (!outcome->logged.empty())
        ShowRunOutcome(*outcome);
}

void ReviewFrame::ChooseAndSaveReport()
{
    wxFileDialog dialog(this, "Save the groups as a report", wxEmptyString, "duplicates.json",
                        "JSON (*.json)|*.json|CSV (*.csv)|*.csv|Text (*.txt)|*.txt|HTML (*.htm;*.html)|*.htm;*.html|"
                        "PDF (*.pdf)|*.pdf",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    const PageOrientation orientation =
        ResultFormatOf(path) == ResultFormat::Pdf ? AskPageOrientation(this) : PageOrientation::Portrait;
    if (SaveReport(path, orientation))
        Say("Saved " + zsFileCommon::DisplayName(path, zsFileCommon::NameForm::Visible) + ".");
}

bool ReviewFrame::SaveReport(const wxString& path, PageOrientation orientation)
{
    SearchResult now{m_result.job, m_result.filesSearched, m_result.skipped,
                     std::make_shared<const ResultGroups>(m_selection->GroupsAsTheyStand())};
    now.job.outputFile = path;
    // A report inside a searched folder would be counted by the next search.
    const bool saved = OutputChecks::OutsideEverySearch(now.job) && SaveResult(now, path, orientation, [] { return false; });
    wxLog::FlushActive();
    return saved;
}
