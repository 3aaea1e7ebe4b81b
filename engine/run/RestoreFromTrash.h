// SPDX-License-Identifier: MIT
// Files a clean-up moved to the trash, put back where they were, one name at a time,
// each by Restore (checked at that moment, proven afterwards, else left in the trash
// with its reason). A command line restores the files of a report, found again in the
// trash; a window undoes its last Move to Trash from the outcome it got back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/clean/CleanPlan.h"
#include "engine/job/RestoreJob.h"
#include "engine/run/WorkerReceiver.h"

// What the face shows, as it happens; paths as bytes. Each may be left empty.
struct RestoreLines
{
    // A name put back (in a dry run: that would be).
    std::function<void(const std::string& path)> restored;
    std::function<void(const std::string& path, const Problem& why)> leftInTrash;
};

struct RestoreOutcome
{
    enum class Kind { Done, Refused, Interrupted };
    Kind kind = Kind::Done;
    Trouble refusal;  // why the report was refused
    std::uint64_t restored = 0;     // names put back and proven (in a dry run: that would be)
    std::uint64_t leftInTrash = 0;  // names left in the trash, each with its problem
    std::uint64_t notInTrash = 0;   // names of the report that no trash holds: never trashed
    // RestoreTrashed: per file it was given and reached, Restored (its first name back),
    // or Trashed with the problem that kept it there; `trashed` holds the names left.
    std::vector<FileOutcome> files;
};

// Runs `job` on this thread: reads its report and puts back every name of its files
// that a clean-up moved to the trash (TrashedFiles finds them). Progress goes to
// `observer` as the restore step, one unit per name of the report; its cancel request
// is polled per name.
RestoreOutcome RestoreFromReport(const RestoreJob& job, RunObserver& observer, const RestoreLines& lines);

// The undo of a clean-up's Move to Trash, on this thread (a worker's): puts back each
// name of each file that `outcomes` (CleanUpOutcome::files) says was Trashed, the others
// passed over. Progress goes to `observer` as the restore step, one unit per file; its
// cancel request is polled per file, so that a file is never left half put back, and
// the files not reached are not in the outcome's `files`.
RestoreOutcome RestoreTrashed(const std::vector<FileOutcome>& outcomes, RunObserver& observer,
                              const RestoreLines& lines = {});
