// SPDX-License-Identifier: MIT
// Step 6 of a run, and a result saved again: the groups written as the result file, in
// the format that the output file's extension selects (ResultFormatOf).
#pragma once

#include <functional>

#include "engine/report/ReportHeader.h"

class FileEntries;
class StagedFile;

// Writes `header` and `groups` (the result model, in ascending order) into `draft`.
// A failure is logged against the output file and gives false; when `cancelled` says
// so, the writer stops and gives false without a message.
bool WriteResultFile(const ReportHeader& header, const FileEntries& groups, const StagedFile& draft,
                     const std::function<bool()>& cancelled);

// Writes the result at `header.job.outputFile` in one step: through a draft beside it,
// put in place when whole, over nothing or a regular file only. A failure is logged
// once; a failed or cancelled write gives false and leaves what stood there.
bool WriteResultInPlace(const ReportHeader& header, const FileEntries& groups, const std::function<bool()>& cancelled);
