// SPDX-License-Identifier: MIT
// A result saved again, from its groups: the same bytes a run that found them writes,
// in any format.
#pragma once

#include <functional>

#include <wx/string.h>

#include "engine/job/SearchJob.h"
#include "engine/report/SearchResult.h"

// Writes `result` as `outputFile`, in the format its extension selects (ResultFormatOf),
// through a draft put in place when whole; the groups and their files in the order
// given, `orientation` for a PDF's pages. What a run would write for the same job,
// counts and groups, byte for byte. A failure is logged once and gives false, and so
// does a stop that `cancelled` asks for; either leaves what stood at `outputFile`.
bool SaveResult(const SearchResult& result, const wxString& outputFile, PageOrientation orientation,
                const std::function<bool()>& cancelled);
