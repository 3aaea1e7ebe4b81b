// SPDX-License-Identifier: MIT
#include "engine/report/ResultFile.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/job/OutputChecks.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

// Drives one ResultWriter, picked by the output file's extension, over the groups and into a
// draft, and holds text helpers for the formats. WriteResultInPlace wraps that walk: it checks the
// target, stages a draft, and commits only after a complete write. Entries form one flat list, so
// a group's heading is written when its first entry comes up. The writer lives only inside
// WriteResultFile, so it is gone before the draft is renamed.
bool WriteResultFile(const ReportHeader& header, const FileEntries& groups, const StagedFile& draft,
                     const std::function<bool()>& cancelled)
{
    const wxString& output = header.job.outputFile;
    const std::unique_ptr<ResultWriter> writer = MakeResultWriter(ResultFormatOf(output), header, groups);
    bool ok = writer->Open(draft);
    if (!ok)
        zsFileCommon::OpenFailedMessage(output);

    ok = ok && writer->Begin();
    // A failed write still lets the current entry finish; the loop stops after it.
    for (std::size_t i = 0; ok && i < groups.size(); ++i)
    {
        if (cancelled())
            return false;
        // With entries a, b of one group and c of the next, the calls are Group(0), File(0),
        // File(1), Group(2), File(2).
        if (groups.StartsGroup(i))
            ok = writer->Group(i);
        ok = writer->File(i) && ok;
    }
    if (ok && writer->End(cancelled))
        return true;
    // End gives false for a stop as well as for a failed write; asking again keeps a stop silent.
    if (cancelled())
        return false;
    wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(output, zsFileCommon::NameForm::Visible));
    return false;
}

bool WriteResultInPlace(const ReportHeader& header, const FileEntries& groups, const std::function<bool()>& cancelled)
{
    // Checked again here: what stands at the output path is replaced by the rename.
    if (!OutputChecks::RegularOrAbsent(header.job.outputFile))
        return false;
    StagedFile draft(header.job.outputFile);
    // The constructor has already logged why no draft could be made.
    if (!draft.IsOk())
        return false;
    // A failed or cancelled write leaves the draft to be removed, and the output as it was.
    return WriteResultFile(header, groups, draft, cancelled) && !cancelled() && draft.Commit();
}

std::unique_ptr<ResultWriter> MakeResultWriter(ResultFormat format, const ReportHeader& header,
                                               const FileEntries& groups)
{
    switch (format)
    {
    case ResultFormat::Csv: return MakeCsvResult(header, groups);
    case ResultFormat::Htm: return MakeHtmResult(header, groups);
    case ResultFormat::Pdf: return MakePdfResult(header, groups);
    case ResultFormat::Json: return MakeJsonResult(header, groups);
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case ResultFormat::Txt: break;
    }
    return MakeTxtResult(header, groups);
}

wxString ChecksumLine(const FileEntries& groups, std::size_t first)
{
    wxString size = groups.SizeField(first);
    zsFileCommon::TrimLeading(size, "0");
    return wxString::Format("Checksum (SHA256): %s, File Size: %s", groups.DigestText(first), size);
}

std::vector<wxString> FolderLines(const ReportHeader& header, zsFileCommon::NameForm form)
{
    std::vector<wxString> lines;
    for (const SearchFolder& folder : header.job.FoldersSearched())
        lines.push_back((folder.reference ? "Reference: " : "") + zsFileCommon::DisplayName(folder.path, form));
    return lines;
}

bool WriteByteOrderMark(wxFFile& file)
{
    return file.Write("\xEF\xBB\xBF", 3) == 3 && !file.Error();
}

bool FlushAndClose(wxFFile& file)
{
    // A failed flush skips Close; the wxFFile's destructor then closes the file.
    return file.Flush() && file.Close();
}
