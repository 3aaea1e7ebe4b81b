// SPDX-License-Identifier: MIT
// Plain text: a header with each folder searched, then per group a checksum line and
// one path per line, a reference file's followed by "(reference)".
#include <wx/ffile.h>

#include "Common/zwxFileCommon.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

namespace
{
class TxtResult : public ResultWriter
{
public:
    using ResultWriter::ResultWriter;

    bool Open(const StagedFile& draft) override { return draft.Open(m_file); }

    bool Begin() override
    {
        wxString header = "Twinlode\n";
        const wxString filespec = m_header.Filespec();
        if (!filespec.empty())
            header += "Filespec: " + filespec + "\n";
        for (const wxString& folder : FolderLines(m_header))
            header += folder + "\n";
        return WriteByteOrderMark(m_file) && m_file.Write(header, wxConvUTF8) && !m_file.Error();
    }

    bool Group(std::size_t first) override
    {
        // Write() of a text is false also when the encoder refused it, which Error() misses.
        return m_file.Write("\n" + ChecksumLine(m_groups, first) + "\n", wxConvUTF8);
    }

    bool File(std::size_t i) override
    {
        const wxString mark = m_groups.IsReference(m_groups[i]) ? " (reference)" : "";
        return m_file.Write(m_groups.PathText(i) + mark + "\n", wxConvUTF8) && !m_file.Error();
    }

    bool End(const std::function<bool()>&) override { return FlushAndClose(m_file); }

private:
    wxFFile m_file;
};
} // namespace

std::unique_ptr<ResultWriter> MakeTxtResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<TxtResult>(header, groups);
}
