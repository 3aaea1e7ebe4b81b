#include "cli/TerminalOutput.h"

#include "Common/zwxFileCommon.h"

namespace
{
// A message's own line breaks (several in the shared checks' texts) become blanks,
// so that each diagnostic is one line a script can match.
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

wxString WithoutPrefix(const wxString& text, const wxString& prefix)
{
    wxString rest;
    return text.StartsWith(prefix, &rest) ? rest : text;
}
} // namespace

void WriteOut(FILE* stream, const wxString& text)
{
    WriteShown(stream, zsFileCommon::DisplayName(text, zsFileCommon::NameForm::Terminal));
}

void Diagnose(wxLogLevel level, const wxString& message)
{
    const wxString kind = level == wxLOG_Warning ? "warning: " : "";
    // The shown form first: it keeps line ends, which OneLine then joins.
    const wxString shown = zsFileCommon::DisplayName(message, zsFileCommon::NameForm::Terminal);
    WriteShown(stderr, "twinlode-cli: " + kind + OneLine(shown) + "\n");
}

void ReportUsageError(const wxString& problem)
{
    Diagnose(wxLOG_Error, problem);
    WriteOut(stderr, "Try 'twinlode-cli --help'.\n");
}

void DiagnoseRunMessage(const RunOutcome::Message& message)
{
    wxString text = message.text;
    if (message.level == wxLOG_Error || message.level == wxLOG_FatalError)
        text = WithoutPrefix(text, "Error: ");
    else if (message.level == wxLOG_Warning)
        text = WithoutPrefix(text, "Warning: ");
    Diagnose(message.level, text);
}

TerminalLog::TerminalLog() { wxLog::DisableTimestamp(); }

void TerminalLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    if (level == wxLOG_Debug || level == wxLOG_Trace)
        return;
    Diagnose(level, message);
}
