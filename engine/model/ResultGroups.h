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
    Sha256Digest digest{};            // of every file's bytes
};

using ResultGroups = std::vector<ReportedGroup>;

// The groups of `entries` after the last grouping step, in the order the result files
// list them, each file with the key the run last checked it by.
ResultGroups GroupsOf(const FileEntries& entries);

// The result model that GroupsOf read `groups` from, for the writers: the groups and
// their files in the order given, each file's folder (its path's parent) with the
// file's role, its key kept, its other names as given. Two neighbouring groups of one
// digest would read as one group (FileEntries::StartsGroup), as a run never lists them.
FileEntries EntriesOf(const ResultGroups& groups);
