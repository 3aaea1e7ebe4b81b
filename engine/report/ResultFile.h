// SPDX-License-Identifier: MIT
// Step 6 of a run: the groups written as the result file, in the format that the
// output file's extension selects (ResultFormatOf). The run owns the draft and puts it
// in place; this only writes it.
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
