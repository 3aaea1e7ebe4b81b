// Step 6, HTML page: the start folder as a heading, then one paragraph per group
// with its checksum line in bold and one path per line.
#include <wx/log.h>

#include "Common/AppTexts.h"
#include "Common/HTMLReportFile.h"
#include "Common/zwxFileCommon.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesHTM()
{
    // A person reads the page: names show every character a browser would hide.
    constexpr auto kShown = zsFileCommon::NameForm::Visible;
    HTMLReportFile html;
    bool ok = m_draft->Open(html);
    if (!ok)
        zsFileCommon::OpenFailedMessage(m_job.outputFile);

    if (ok)
        ok = html.Write("\xEF\xBB\xBF", 3) == 3 && !html.Error();
    if (ok)
    {
        // The output name is as foreign as any path: a name holding "&" or "<"
        // would otherwise turn into markup inside <title>.
        html.m_fileName =
            zsFileCommon::EscapeHtmlText(zsFileCommon::DisplayName(zsFileCommon::GetFullName(m_job.outputFile), kShown));
        html.m_generator = zsFileCommon::EscapeMarkupText(AppTexts::VersionText());
        html.m_title = "Twinlode";
        if (m_job.useFilespec && !m_job.filespec.empty())
            html.m_title += " - Filespec: " + zsFileCommon::EscapeHtmlText(zsFileCommon::DisplayName(m_job.filespec, kShown));
        html.WriteHeader("#ffffff");
        html.Heading(zsFileCommon::EscapeHtmlText(zsFileCommon::DisplayName(m_job.startFolder, kShown)), 3, wxString());
        ok = !html.Error();
    }
    for (std::size_t i = 0; ok && i < m_entries.size(); ++i)
    {
        if (CancelRequested())
            return false;
        // A failed write still lets the current entry finish; the loop stops after it.
        if (m_entries.StartsGroup(i))
        {
            wxString size = m_entries.SizeField(i);
            zsFileCommon::TrimLeading(size, "0");
            html.StartParagraph(wxString(), wxString());
            html.LineBreak(1);
            html.WriteText(
                wxString::Format("Checksum (SHA256): %s, File Size: %s\n", m_entries.DigestText(i), size), true);
            ok = !html.Error();
        }
        html.LineBreak(1);
        html.WriteText(zsFileCommon::EscapeHtmlText(m_entries.PathText(i, kShown)) + "\n", false);
        ok = ok && !html.Error();
    }
    if (ok && html.WriteFooter())
        return true;
    wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(m_job.outputFile, zsFileCommon::NameForm::Visible));
    return false;
}
