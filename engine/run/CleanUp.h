// SPDX-License-Identifier: MIT
// A clean-up: each copy checked immediately before it is moved to the trash, replaced
// by a hard link to the file kept or made to share its storage, the act proven
// afterwards and undone when the proof fails, one copy at a time. A command line cleans up from a JSON result by
// a keep rule; a window plans from the marks of its CleanSelection; both carry the
// plan out here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/clean/CleanSelection.h"
#include "engine/job/CleanUpJob.h"
#include "engine/run/WorkerReceiver.h"

// What the face shows, as it happens; paths as bytes. Each may be left empty.
struct CleanUpLines
{
    // A copy acted on (in a dry run: that would be), and the file kept in its place.
    std::function<void(const std::string& copy, const std::string& kept)> done;
    std::function<void(const std::string& file, const Problem& why)> leftAlone;
    // A copy that already shares all its storage with the file kept: passed over.
    std::function<void(const std::string& copy, const std::string& kept)> alreadyShared;
    // Dry run only, once per folder: a trash folder the real run would make.
    std::function<void(const std::string& folder)> trashToMake;
};

struct CleanUpOutcome
{
    enum class Kind { Done, Refused, Interrupted };
    Kind kind = Kind::Done;
    Trouble refusal;  // why the report was refused
    std::uint64_t handled = 0;  // copies acted on and proven (in a dry run: that would be)
    std::uint64_t handledBytes = 0;
    std::uint64_t leftAlone = 0;  // files left alone with a problem that needs attention
    std::uint64_t groupsWithoutReference = 0;  // left alone: no file to keep was named
    std::uint64_t groupsInTrash = 0;  // left alone: fewer than two files outside a trash
    // What was done to each file of the plan (not in a dry run); for a file moved to the
    // trash, where each name of it went, which RestoreTrashed takes to undo the move.
    std::vector<FileOutcome> files;
};

// Runs `job` on this thread: reads its report, marks all but the file each group keeps
// by its keep rule, and carries that plan out.
CleanUpOutcome CleanUp(const CleanUpJob& job, RunObserver& observer, const CleanUpLines& lines);

// Carries out `plan`, made by `selection`, as `job` says (its report and keep rule are
// not read). Only the selection's files are read, which never change, so that the face
// that owns it may go on reading it. Progress goes to `observer` as the clean-up step,
// one unit per copy; its cancel request is polled per copy and per block compared, and
// a copy being checked when it comes stays where it is.
CleanUpOutcome CarryOut(const CleanSelection& selection, const CleanPlan& plan, const CleanUpJob& job,
                        RunObserver& observer, const CleanUpLines& lines);
