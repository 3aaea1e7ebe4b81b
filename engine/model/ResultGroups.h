// SPDX-License-Identifier: MIT
// The groups of identical files of one result, as plain values: each file with its
// exact path, role and key. A run that keeps its groups hands them over in its outcome,
// and a JSON result read back gives the same model, so whatever reviews or cleans up
// reads one kind of thing, whichever way it came.
#pragma once

#include <vector>

#include "engine/model/FileEntries.h"
#include "engine/model/ReportedFile.h"

struct ReportedGroup
{
    std::vector<ReportedFile> files;  // in the order listed
};

using ResultGroups = std::vector<ReportedGroup>;

// The groups of `entries` after the last grouping step, in the order the result files
// list them, each file with the key the run last checked it by.
ResultGroups GroupsOf(const FileEntries& entries);
