// SPDX-License-Identifier: MIT
// Everything twinlode-cli prints goes through here: names in the texts may hold
// escape sequences, and shown raw they would drive the terminal.
#pragma once

#include <cstdio>
#include <string_view>

#include <wx/log.h>
#include <wx/string.h>

#include "Common/zwxFileCommon.h"
#include "engine/run/RunOutcome.h"

void WriteOut(FILE* stream, const wxString& text);

// Names in messages are quoted as every face quotes them.
using zsFileCommon::QuotedName;

// "twinlode-cli: message" on stderr, on one line ("warning: " before a warning).
void Diagnose(wxLogLevel level, const wxString& message);

// A usage error: what is wrong, then where to read how it is done.
void ReportUsageError(const wxString& problem);

// One record of a run's log as a diagnostic.
void DiagnoseRunMessage(const RunOutcome::Message& message);

// The program's own log messages (and the toolkit's) as diagnostics.
class TerminalLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};
