// SPDX-License-Identifier: MIT
// PDF document: the same content as the HTML page (title, each folder searched, one
// paragraph per group with its checksum line in bold and one path per line, a
// reference file's followed by a bold "(reference)"),
// composed in memory and saved in one piece at the end.
#include <optional>

#include "Common/AppTexts.h"
#include "Common/PDFReportFile.h"
#include "Common/zwxFileCommon.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

namespace
{
// A person reads the document, and Cairo refuses noncharacters: names show
// every character that would be hidden or refused.
constexpr auto kShown = zsFileCommon::NameForm::Visible;

class PdfResult : public ResultWriter
{
public:
    using ResultWriter::ResultWriter;
    // The report would save what it holds when destroyed; a result that did not
    // reach its end is never saved.
    ~PdfResult() override
    {
        if (m_report)
            m_report->m_fileName.clear();
    }

    bool Open(const StagedFile& draft) override
    {
        m_report.emplace(draft.Path(), static_cast<int>(m_header.job.pdfOrientation));
        return !m_report->m_fileName.empty() && m_report->m_pdf;
    }

    bool Begin() override
    {
        m_report->m_creator = zsFileCommon::EscapeMarkupText(AppTexts::VersionText());
        m_report->m_title = "Twinlode";
        const wxString filespec = m_header.Filespec(kShown);
        if (!filespec.empty())
            m_report->m_title += " - Filespec: " + zsFileCommon::EscapeMarkupText(filespec);
        m_report->WriteHeader();
        for (const wxString& folder : FolderLines(m_header, kShown))
            m_report->Heading(zsFileCommon::EscapeMarkupText(folder));
        return true;
    }

    bool Group(std::size_t first) override
    {
        m_report->StartParagraph(wxString());
        m_report->Write("<br />");
        m_report->Write("<b>");
        m_report->Write(ChecksumLine(m_groups, first) + "\n");
        m_report->Write("</b>");
        return true;
    }

    bool File(std::size_t i) override
    {
        m_report->Write("<br />");
        m_report->Write(zsFileCommon::EscapeMarkupText(m_groups.PathText(i, kShown)));
        if (m_groups.IsReference(m_groups[i]))
            m_report->Write("<b> (reference)</b>");
        m_report->Write("\n");
        return true;
    }

    bool End(const std::function<bool()>& cancelled) override
    {
        m_report->Write("<br />");
        m_report->Write("<br />");
        m_report->EndParagraph();
        m_report->m_pdf->SetAbortCheck(cancelled);
        return m_report->Close();
    }

private:
    std::optional<PDFReportFile> m_report;
};
} // namespace

std::unique_ptr<ResultWriter> MakePdfResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<PdfResult>(header, groups);
}
