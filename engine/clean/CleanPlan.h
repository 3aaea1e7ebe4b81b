// SPDX-License-Identifier: MIT
// What a clean-up is to do, as CleanSelection plans it from the marks, and what it did
// to each file. Files are named by their index in the selection (group after group,
// in the order listed), so that what happened comes back to the same file without a
// search by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/clean/TrashedAs.h"
#include "engine/model/Problem.h"

struct PlannedCopy
{
    std::size_t copy;
    std::size_t kept;  // the file its bytes are checked against and kept in its place
};

// A file that is neither kept nor acted on, and why.
struct SetAside
{
    std::size_t file;
    Problem why;
};

struct CleanPlan
{
    std::vector<PlannedCopy> copies;  // in the order listed
    std::vector<SetAside> setAside;   // in the order listed
    std::uint64_t groupsInTrash = 0;  // left alone: fewer than two files outside a trash
};

// What a clean-up did to one file of the plan, or a restore to one it had trashed.
struct FileOutcome
{
    enum class Act : unsigned char
    {
        Trashed,    // moved to the trash (a restore: left there, for `problem`)
        Linked,     // replaced by a hard link to `kept`
        Shared,     // shares its storage with `kept`, a file of its own still
        LeftAlone,  // checked (or set aside) and left where it was, for `problem`
        Restored,   // put back from the trash at its name (another name of it may
                    // have been left there, for `problem`)
    };
    std::size_t file;
    Act act;
    std::size_t kept = 0;
    Trouble problem;
    // Trashed: each name of the file in the trash, the name listed first; what an
    // undo puts back. Restored: the names left there.
    std::vector<TrashedAs> trashed;
};
