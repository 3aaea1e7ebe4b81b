// SPDX-License-Identifier: MIT
// Which files of a report a clean-up acts on, and which file each one is checked
// against and kept in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/clean/CleanReport.h"
#include "engine/model/KeepRule.h"

struct PlannedCopy
{
    const ReportedFile* copy;
    const ReportedFile* kept;
};

// A file of the report that is neither kept nor acted on, and why.
struct SetAside
{
    const ReportedFile* file;
    const char* reason;
};

struct CleanPlan
{
    std::vector<PlannedCopy> copies;  // in the order listed
    std::vector<SetAside> setAside;   // in the order listed
    std::uint64_t groupsWithoutReference = 0;  // left alone: no reference, and the rule picks none
    std::uint64_t groupsInTrash = 0;  // left alone: fewer than two files outside a trash
};

// The reasons a file is set aside.
extern const char* const kInTrash;
extern const char* const kListedBefore;
extern const char* const kIsReference;
extern const char* const kNothingKept;

// A file that lies in a trash folder is neither kept nor a copy, and a file listed
// again under another path (the same device and inode) is taken once, where first
// listed. Of the files left, `keep` says which one each group keeps (FileToKeep): all
// of its reference files are kept, and every other file is a copy of the file kept
// (IsRedundantCopy). A group where the rule keeps none is left alone. The plan points
// into `groups`.
CleanPlan PlanCleanUp(const ResultGroups& groups, KeepRule keep,
                      const std::function<bool(const std::string& path)>& inTrash);

// A clean-up of the files a person chose: each marked file (`marked` holds one flag per
// file, in the order listed, group after group) is a copy of the file its group keeps,
// its first unmarked reference file or else its first unmarked file. A marked file that
// lies in a trash, lies in a reference folder, is listed again, or whose group keeps no
// unmarked file outside a trash, is set aside; unmarked files are never acted on and
// never set aside.
CleanPlan PlanMarkedCleanUp(const ResultGroups& groups, const std::vector<bool>& marked,
                            const std::function<bool(const std::string& path)>& inTrash);
