// Everything twinlode-cli prints goes through here: names in the texts may hold
// escape sequences, and shown raw they would drive the terminal.
#pragma once

#include <cstdio>

#include <wx/log.h>
#include <wx/string.h>

#include "engine/RunOutcome.h"

void WriteOut(FILE* stream, const wxString& text);

// "twinlode-cli: message" on stderr, on one line ("warning: " before a warning).
void Diagnose(wxLogLevel level, const wxString& message);

// A usage error: what is wrong, then where to read how it is done.
void ReportUsageError(const wxString& problem);

// One record of a run's log as a diagnostic. The record keeps the text as the run's
// log rendered it; with time stamps off (see TerminalLog) that is the level's prefix
// ("Error: ", "Warning: ") and the message.
void DiagnoseRunMessage(const RunOutcome::Message& message);

// The program's own log messages (and the toolkit's) as diagnostics. Installing it
// also turns time stamps off for every log of the process, the run's included.
class TerminalLog : public wxLog
{
public:
    TerminalLog();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};
