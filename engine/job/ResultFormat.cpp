// SPDX-License-Identifier: MIT
#include "engine/job/ResultFormat.h"

#include "Common/zwxFileCommon.h"

// Compares the output path's extension with a few lower-case spellings in turn and falls back to
// plain text when none of them matches.
ResultFormat ResultFormatOf(const wxString& outputFile)
{
    const wxString ext = zsFileCommon::GetExtension(outputFile);
    if (ext == "csv")
        return ResultFormat::Csv;
    if (ext == "htm" || ext == "html")
        return ResultFormat::Htm;
    if (ext == "pdf")
        return ResultFormat::Pdf;
    if (ext == "json")
        return ResultFormat::Json;
    return ResultFormat::Txt;
}
