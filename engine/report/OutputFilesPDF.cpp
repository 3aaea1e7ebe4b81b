// Step 6, PDF document: the same content as the HTML page (title, start folder, one
// paragraph per group with its checksum line in bold and one path per line),
// composed in memory and saved in one piece at the end.
#include <wx/log.h>

#include "Common/AppTexts.h"
#include "Common/PDFReportFile.h"
#include "Common/zwxFileCommon.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesPDF()
{
    // A person reads the document, and Cairo refuses noncharacters: names show
    // every character that would be hidden or refused.
    constexpr auto kShown = zsFileCommon::NameForm::Visible;
    PDFReportFile report(m_draft->Path(), m_job.pdfOrientation);
    if (report.m_fileName.empty() || !report.m_pdf)
    {
        zsFileCommon::OpenFailedMessage(m_job.outputFile);
        wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(m_job.outputFile, kShown));
        return false;
    }
    report.m_creator = zsFileCommon::EscapeMarkupText(AppTexts::VersionText());
    report.m_title = "Twinlode";
    if (m_job.useFilespec && !m_job.filespec.empty())
        report.m_title += " - Filespec: " + zsFileCommon::EscapeMarkupText(zsFileCommon::DisplayName(m_job.filespec, kShown));
    report.WriteHeader();
    report.Heading(zsFileCommon::EscapeMarkupText(zsFileCommon::DisplayName(m_job.startFolder, kShown)));

    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (CancelRequested())
        {
            // The writer would save what it holds when destroyed; a cancelled run writes nothing.
            report.m_fileName.clear();
            return false;
        }
        if (m_entries.StartsGroup(i))
        {
            wxString size = m_entries.SizeField(i);
            zsFileCommon::TrimLeading(size, "0");
            report.StartParagraph(wxString());
            report.Write("<br />");
            report.Write("<b>");
            report.Write(wxString::Format("Checksum (SHA256): %s, File Size: %s\n", m_entries.DigestText(i), size));
            report.Write("</b>");
        }
        report.Write("<br />");
        report.Write(zsFileCommon::EscapeMarkupText(m_entries.PathText(i, kShown)) + "\n");
    }
    report.Write("<br />");
    report.Write("<br />");
    report.EndTables();
    report.m_pdf->SetAbortCheck([this] { return CancelRequested(); });
    if (!report.Close())
    {
        if (CancelRequested())
            return false;
        wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(m_job.outputFile, kShown));
        return false;
    }
    return true;
}
