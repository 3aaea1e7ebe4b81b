// SPDX-License-Identifier: MIT
// Comma-separated values: one line per file, a blank line between groups. A run with
// reference folders adds a column that says "yes" for a reference file.
#include <wx/ffile.h>

#include "Common/zwxFileCommon.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

namespace
{
class CsvResult : public ResultWriter
{
public:
    CsvResult(const ReportHeader& header, const FileEntries& groups)
        : ResultWriter(header, groups), m_referenceColumn(header.job.HasReferences())
    {
    }

    bool Open(const StagedFile& draft) override { return draft.Open(m_file); }

    bool Begin() override
    {
        wxString header = "File Hash (SHA256),File Size,Path,File Name";
        if (m_referenceColumn)
            header += ",Reference";
        const wxString filespec = m_header.Filespec();
        if (!filespec.empty())
            header += ",Filespec:," + zsFileCommon::CsvQuote(filespec);
        return WriteByteOrderMark(m_file) && m_file.Write(header + "\n\n", wxConvUTF8) && !m_file.Error();
    }

    bool Group(std::size_t first) override
    {
        // Write() of a text is false also when the encoder refused it, which Error() misses.
        return first == 0 || m_file.Write("\n", wxConvUTF8);
    }

    bool File(std::size_t i) override
    {
        // "%s,%s,%s,%s\n", built by appending: formatting was the main cost of this step.
        wxString line = m_groups.DigestText(i);
        line << ',' << m_groups.SizeField(i) << ',' << zsFileCommon::CsvQuote(m_groups.FolderText(i)) << ','
             << zsFileCommon::CsvQuote(m_groups.NameText(i));
        if (m_referenceColumn)
            line << ',' << (m_groups.IsReference(m_groups[i]) ? "yes" : "");
        line << '\n';
        return m_file.Write(line, wxConvUTF8) && !m_file.Error();
    }

    bool End(const std::function<bool()>&) override { return FlushAndClose(m_file); }

private:
    wxFFile m_file;
    const bool m_referenceColumn;  // only a run with reference folders has the column
};
} // namespace

std::unique_ptr<ResultWriter> MakeCsvResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<CsvResult>(header, groups);
}
