// SPDX-License-Identifier: MIT
// What a result file says besides its groups: the facts of the run that found them.
// The run builds one from its job and its counts; the writers read nothing else of it.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "Common/zwxFileCommon.h"
#include "engine/job/SearchJob.h"
#include "engine/model/SkippedItem.h"

struct ReportHeader
{
    // The job as the run searched it (the start folder without trailing separators):
    // the start folder, the output file (its name, its extension's format), the file
    // patterns, the PDF orientation and, for JSON, every option.
    const SearchJob& job;
    std::uint64_t filesSearched;
    // Each folder or file that could not be read, with why.
    const std::vector<SkippedItem>& skipped;

    // The file specification in `form` when the run searched by one, else empty.
    wxString Filespec(zsFileCommon::NameForm form = zsFileCommon::NameForm::Plain) const
    {
        return job.useFilespec ? zsFileCommon::DisplayName(job.filespec, form) : wxString();
    }
};
