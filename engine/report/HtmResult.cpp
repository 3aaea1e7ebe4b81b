// SPDX-License-Identifier: MIT
// HTML page: each folder searched as a heading, then one paragraph per group with its
// checksum line in bold and one path per line, a reference file's followed by a bold
// "(reference)".
#include "Common/AppTexts.h"
#include "Common/HTMLReportFile.h"
#include "Common/zwxFileCommon.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

namespace
{
// A person reads the page: names show every character a browser would hide.
constexpr auto kShown = zsFileCommon::NameForm::Visible;

class HtmResult : public ResultWriter
{
public:
    using ResultWriter::ResultWriter;

    bool Open(const StagedFile& draft) override { return draft.Open(m_html); }

    bool Begin() override
    {
        if (!WriteByteOrderMark(m_html))
            return false;
        // The output name is as foreign as any path: a name holding "&" or "<"
        // would otherwise turn into markup inside <title>.
        m_html.m_fileName = zsFileCommon::EscapeHtmlText(
            zsFileCommon::DisplayName(zsFileCommon::GetFullName(m_header.job.outputFile), kShown));
        m_html.m_generator = zsFileCommon::EscapeMarkupText(AppTexts::VersionText());
        m_html.m_title = "Twinlode";
        const wxString filespec = m_header.Filespec(kShown);
        if (!filespec.empty())
            m_html.m_title += " - Filespec: " + zsFileCommon::EscapeHtmlText(filespec);
        m_html.WriteHeader("#ffffff");
        for (const wxString& folder : FolderLines(m_header, kShown))
            m_html.Heading(zsFileCommon::EscapeHtmlText(folder), 3, wxString());
        return !m_html.Error();
    }

    bool Group(std::size_t first) override
    {
        m_html.StartParagraph(wxString(), wxString());
        m_html.LineBreak(1);
        m_html.WriteText(ChecksumLine(m_groups, first) + "\n", true);
        return !m_html.Error();
    }

    bool File(std::size_t i) override
    {
        m_html.LineBreak(1);
        m_html.WriteText(zsFileCommon::EscapeHtmlText(m_groups.PathText(i, kShown)), false);
        if (m_groups.IsReference(m_groups[i]))
            m_html.WriteText(" (reference)", true);
        m_html.WriteText("\n", false);
        return !m_html.Error();
    }

    bool End(const std::function<bool()>&) override { return m_html.WriteFooter(); }

private:
    HTMLReportFile m_html;
};
} // namespace

std::unique_ptr<ResultWriter> MakeHtmResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<HtmResult>(header, groups);
}
