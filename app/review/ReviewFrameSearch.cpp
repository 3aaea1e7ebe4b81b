// SPDX-License-Identifier: MIT
// Search Again: the window's search run anew on the session, its groups shown in place
// of the old ones with the marks of the files unchanged since.
#include "app/review/ReviewFrame.h"

#include <wx/log.h>

#include "app/RunSession.h"
#include "app/ShowRunOutcome.h"
#include "engine/job/HumanUnits.h"
#include "engine/run/RunToEnd.h"

void ReviewFrame::SearchAgain()
{
    if (!m_search || m_session->IsRunning())
        return;
    m_session->Start<std::optional<RunOutcome>>(
        [job = *m_search](RunObserver& observer) { return RunToEnd(job, observer); },
        [this](std::optional<RunOutcome> outcome) { SearchEnded(std::move(outcome)); });
}

void ReviewFrame::SearchEnded(std::optional<RunOutcome> outcome)
{
    if (m_closeAfterRun)
    {
        Close();
        return;
    }
    // Nothing came back: the thread could not start, which is logged.
    if (!outcome || outcome->kind == RunOutcome::Kind::Cancelled)
    {
        wxLog::FlushActive();
        return;
    }
    if (outcome->kind != RunOutcome::Kind::Summary)
    {
        ShowRunOutcome(*outcome);
        return;
    }
    ShowGroups(outcome->groups ? outcome->groups : std::make_shared<const ResultGroups>());
    Say(wxString::Format("Searched %s files again.", GroupedNumber(outcome->filesSearched)));
    // What could not be read, after the groups are in sight.
    if (!outcome->logged.empty())
        ShowRunOutcome(*outcome);
}
