// SPDX-License-Identifier: MIT
// Comma-separated values: one line per file, a blank line between groups. A run with
// reference folders adds a column that says "yes" for a reference file.
#include <string>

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
        std::string header = "File Hash (SHA256),File Size,Path,File Name";
        if (m_referenceColumn)
            header += ",Reference";
        const wxString filespec = m_header.Filespec();
        if (!filespec.empty())
            header += ",Filespec:," + zsFileCommon::CsvQuote(filespec.utf8_string());
        header += "\n\n";
        return WriteByteOrderMark(m_file) && Write(header);
    }

    bool Group(std::size_t first) override { return first == 0 || Write("\n"); }

    bool File(std::size_t i) override
    {
        // Built as UTF-8 bytes by appending: the names are bytes already, and formatting,
        // then a wide string per line, were most of this step's time.
        const FileEntries::Entry& entry = m_groups[i];
        m_line.clear();
        m_groups.AppendDigestText(i, m_line);
        m_line += ',';
        m_groups.AppendSizeField(i, m_line);
        m_line += ',';
        m_line += zsFileCommon::CsvQuote(zsFileCommon::DisplayNameUtf8(m_groups.FolderBytes(entry)));
        m_line += ',';
        m_line += zsFileCommon::CsvQuote(zsFileCommon::DisplayNameUtf8(m_groups.NameBytes(entry)));
        if (m_referenceColumn)
            m_line += m_groups.IsReference(entry) ? ",yes" : ",";
        m_line += '\n';
        return Write(m_line);
    }

    bool End(const std::function<bool()>&) override { return FlushAndClose(m_file); }

private:
    bool Write(const std::string& bytes)
    {
        return m_file.Write(bytes.data(), bytes.size()) == bytes.size() && !m_file.Error();
    }

    wxFFile m_file;
    std::string m_line;  // reused for each line
    const bool m_referenceColumn;  // only a run with reference folders has the column
};
} // namespace

std::unique_ptr<ResultWriter> MakeCsvResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<CsvResult>(header, groups);
}
