// SPDX-License-Identifier: MIT
#include "app/ShowRunOutcome.h"

#include <wx/log.h>

#include "Common/zwxFileCommon.h"

// Turns a finished run into log records, which the flush at the end puts on the screen at once;
// SearchSummary sends through it whatever outcome leaves its caller no groups to show.
void ShowRunOutcome(const RunOutcome& outcome)
{
    const wxString headline = zsFileCommon::ShownText(outcome.Headline(), zsFileCommon::NameForm::Plain);
    if (outcome.logged.empty())
    {
        wxLogMessage("%s", headline);
    }
    else
    {
        for (const RunOutcome::Message& message : outcome.logged)
            wxLogError("%s", zsFileCommon::ShownText(message.text, zsFileCommon::NameForm::Plain));
        wxLogError("%s", headline);
    }
    wxLog::FlushActive();
}

const RunOutcome* SearchSummary(const std::optional<RunOutcome>& outcome)
{
    if (!outcome || outcome->kind == RunOutcome::Kind::Cancelled)
    {
        wxLog::FlushActive();
        return nullptr;
    }
    if (outcome->kind != RunOutcome::Kind::Summary)
    {
        ShowRunOutcome(*outcome);
        return nullptr;
    }
    // Points into the caller's optional, so it holds only while that outcome is kept.
    return &*outcome;
}
