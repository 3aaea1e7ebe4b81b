// SPDX-License-Identifier: MIT
// One format of the result file, as hooks that WriteResultFile calls while it walks
// the groups: it opens the writer, then Begin, then for every entry Group (at the
// first entry of each group) and File, then End. Opening, the cancel check, and the
// messages of a failure are WriteResultFile's; a writer only says how its pieces look.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "engine/job/ResultFormat.h"
#include "engine/model/FileEntries.h"
#include "engine/report/ReportHeader.h"

class StagedFile;
class wxFFile;

class ResultWriter
{
public:
    ResultWriter(const ReportHeader& header, const FileEntries& groups) : m_header(header), m_groups(groups) {}
    virtual ~ResultWriter() = default;
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // False when the draft cannot be opened.
    virtual bool Open(const StagedFile& draft) = 0;
    // Each of these gives false when a write failed.
    virtual bool Begin() = 0;
    virtual bool Group(std::size_t first) = 0;
    virtual bool File(std::size_t i) = 0;
    // Completes the file; `cancelled` may stop a long last step.
    virtual bool End(const std::function<bool()>& cancelled) = 0;

protected:
    const ReportHeader& m_header;
    const FileEntries& m_groups;
};

std::unique_ptr<ResultWriter> MakeResultWriter(ResultFormat format, const ReportHeader& header,
                                               const FileEntries& groups);
std::unique_ptr<ResultWriter> MakeCsvResult(const ReportHeader& header, const FileEntries& groups);
std::unique_ptr<ResultWriter> MakeTxtResult(const ReportHeader& header, const FileEntries& groups);
std::unique_ptr<ResultWriter> MakeHtmResult(const ReportHeader& header, const FileEntries& groups);
std::unique_ptr<ResultWriter> MakePdfResult(const ReportHeader& header, const FileEntries& groups);
std::unique_ptr<ResultWriter> MakeJsonResult(const ReportHeader& header, const FileEntries& groups);

// --- pieces that several formats share ---

// "Checksum (SHA256): DIGEST, File Size: SIZE" of the group that entry `first` starts,
// the size without its leading zeros.
wxString ChecksumLine(const FileEntries& groups, std::size_t first);
// Each folder searched, in its order, in `form`: its path, after "Reference: " for a
// reference folder. One folder searched for copies shows as its path alone.
std::vector<wxString> FolderLines(const ReportHeader& header,
                                  zsFileCommon::NameForm form = zsFileCommon::NameForm::Plain);
// The UTF-8 byte-order mark that the text formats begin with.
bool WriteByteOrderMark(wxFFile& file);
// Buffered writes may fail only here (a full disk): a result cut short must not pass.
bool FlushAndClose(wxFFile& file);
