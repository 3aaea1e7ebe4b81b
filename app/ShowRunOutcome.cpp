// SPDX-License-Identifier: MIT
#include "app/ShowRunOutcome.h"

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/run/RunOutcome.h"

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
