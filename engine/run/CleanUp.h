// SPDX-License-Identifier: MIT
// A clean-up from a JSON result: each copy checked immediately before it is moved to
// the trash or replaced by a hard link to the file kept, the act proven afterwards and
// undone when the proof fails, one copy at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/job/CleanUpJob.h"
#include "engine/model/ResultGroups.h"
#include "engine/run/WorkerReceiver.h"

// What the face shows, as it happens; paths as bytes.
struct CleanUpLines
{
    // A copy acted on (in a dry run: that would be), and the file kept in its place.
    std::function<void(const std::string& copy, const std::string& kept)> done;
    std::function<void(const std::string& file, const std::string& reason)> leftAlone;
    // Dry run only, once per folder: a trash folder the real run would make.
    std::function<void(const std::string& folder)> trashToMake;
};

struct CleanUpOutcome
{
    enum class Kind { Done, Refused, Interrupted };
    Kind kind = Kind::Done;
    std::string refusal;  // why the report was refused
    std::uint64_t handled = 0;  // copies acted on and proven (in a dry run: that would be)
    std::uint64_t handledBytes = 0;
    std::uint64_t leftAlone = 0;  // files with a leftAlone line
    std::uint64_t groupsWithoutReference = 0;  // left alone: no file to keep was named
    std::uint64_t groupsInTrash = 0;  // left alone: fewer than two files outside a trash
};

// Runs `job` on this thread. Progress goes to `observer` as the clean-up step, one unit
// per copy; its cancel request is polled per copy and per block compared, and a copy
// being checked when it comes stays where it is.
CleanUpOutcome CleanUp(const CleanUpJob& job, RunObserver& observer, const CleanUpLines& lines);

// The same for the files a person marked in `groups` (one flag per file, in the order
// listed, group after group; see PlanMarkedCleanUp): `job` gives the action and whether
// it is a dry run, its report and keep rule are not read. Each marked copy gets exactly
// the checks of a clean-up from a report.
CleanUpOutcome CleanUpMarked(const ResultGroups& groups, const std::vector<bool>& marked, const CleanUpJob& job,
                             RunObserver& observer, const CleanUpLines& lines);
