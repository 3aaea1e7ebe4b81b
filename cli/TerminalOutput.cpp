// SPDX-License-Identifier: MIT
#include "cli/TerminalOutput.h"

#include "Common/zwxFileCommon.h"

namespace
{
// A message's own line breaks (several in the shared checks' texts) become blanks,
// so that each diagnostic is one line a script can match. They are the only line
// breaks left: a name in a message shows its line feeds as \u000A.
wxString OneLine(const wxString& text)
{
    wxString line;
    bool blank = false;
    for (const wxUniChar c : text)
    {
        if (c == '\n' || c == '\r')
        {
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

void WriteShown(FILE* stream, const wxString& shown)
{
    const wxScopedCharBuffer utf8 = shown.utf8_str();
    fwrite(utf8.data(), 1, utf8.length(), stream);
}

} // namespace

void WriteOut(FILE* stream, const wxString& text)
{
    WriteShown(stream, zsFileCommon::ShownText(text, zsFileCommon::NameForm::Terminal));
}

void Diagnose(wxLogLevel level, const wxString& message)
{
    const wxString kind = level == wxLOG_Warning ? "warning: " : "";
    // The shown form first: it keeps line ends, which OneLine then joins.
    const wxString shown = zsFileCommon::ShownText(message, zsFileCommon::NameForm::Terminal);
    WriteShown(stderr, "twinlode-cli: " + kind + OneLine(shown) + "\n");
}

void ReportUsageError(const wxString& problem)
{
    Diagnose(wxLOG_Error, problem);
    WriteOut(stderr, "Try 'twinlode-cli --help'.\n");
}

void DiagnoseRunMessage(const RunOutcome::Message& message) { Diagnose(message.level, message.message); }

void TerminalLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    if (level == wxLOG_Debug || level == wxLOG_Trace)
        return;
    Diagnose(level, message);
}
