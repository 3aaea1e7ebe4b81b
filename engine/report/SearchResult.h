// SPDX-License-Identifier: MIT
// A search's result as one value: what was searched and by which options, how many
// files, what could not be read, and the groups found. A window holds one whether it
// came from a run or from a JSON result read back (ReadResult), saves it in any format
// (SaveResult) and can search again by its job.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/job/SearchJob.h"
#include "engine/model/ResultGroups.h"
#include "engine/model/SkippedItem.h"

struct SearchResult
{
    // The start folders with their roles, and the options searched by. The output file
    // and the PDF orientation belong to a result file, not to the result: SaveResult
    // takes its own.
    SearchJob job;
    std::uint64_t filesSearched = 0;
    // Each folder or file that could not be read, or changed while it was read, with why.
    std::vector<SkippedItem> skipped;
    // Shared and read-only, as a run's outcome hands them over: never null.
    std::shared_ptr<const ResultGroups> groups = std::make_shared<const ResultGroups>();
};
