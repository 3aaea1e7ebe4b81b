// SPDX-License-Identifier: MIT
#include "engine/run/RestoreFromTrash.h"

#include <algorithm>

#include "engine/report/ReadResult.h"
#include "engine/clean/Restore.h"
#include "engine/clean/TrashedFiles.h"

namespace
{
// Puts back (or in a dry run checks) one name, counted and said.
Trouble PutBack(const TrashedAs& trashed, bool dryRun, const RestoreLines& lines, RestoreOutcome& outcome)
{
    // An empty Trouble means success. A dry run shares the counting and callbacks below, so its
    // totals read like those of a real run.
    Trouble problem = dryRun ? CheckRestore(trashed) : Restore(trashed);
    if (problem)
    {
        ++outcome.leftInTrash;
        if (lines.leftInTrash)
            lines.leftInTrash(trashed.path, *problem);
    }
    else
    {
        ++outcome.restored;
        if (lines.restored)
            lines.restored(trashed.path);
    }
    return problem;
}
} // namespace

// Two passes over the groups: the first only counts names, so that the total is fixed before the
// first progress report; the second looks each name up in the trash and puts it back.
RestoreOutcome RestoreFromReport(const RestoreJob& job, RunObserver& observer, const RestoreLines& lines)
{
    RestoreOutcome outcome;
    SearchResult read;
    if (Trouble refusal = ReadResult(job.report, read))
    {
        outcome.kind = RestoreOutcome::Kind::Refused;
        outcome.refusal = std::move(refusal);
        return outcome;
    }
    RunProgress progress{Step::Restore, 0, 0};
    const ResultGroups& groups = *read.groups;
    // A file with two other names adds 3 units: its own path and those two.
    for (const ReportedGroup& group : groups)
        for (const ReportedFile& file : group.files)
            progress.total += 1 + file.otherNames.size();
    TrashedFiles trashedFiles;
    for (const ReportedGroup& group : groups)
        for (const ReportedFile& file : group.files)
            for (std::size_t n = 0; n <= file.otherNames.size(); ++n)
            {
                observer.SetWorkerProgress(progress);
                // Raised after the report, so three names are sent as 0, 1 and 2 of 3.
                ++progress.done;
                if (observer.IsCancelRequested())
                {
                    // The counts of the names already handled stay in the outcome.
                    outcome.kind = RestoreOutcome::Kind::Interrupted;
                    return outcome;
                }
                const std::string& path = n == 0 ? file.path : file.otherNames[n - 1];
                if (const std::optional<TrashedAs> trashed = trashedFiles.Find(path, file.key))
                    PutBack(*trashed, job.dryRun, lines, outcome);
                else
                    ++outcome.notInTrash;
            }
    return outcome;
}

RestoreOutcome RestoreTrashed(const std::vector<FileOutcome>& outcomes, RunObserver& observer,
                              const RestoreLines& lines)
{
    RestoreOutcome outcome;
    // Only trashed files are counted, since the loop skips the others without advancing done.
    RunProgress progress{Step::Restore, 0,
                         static_cast<std::uint64_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const FileOutcome& f) {
                             return f.act == FileOutcome::Act::Trashed;
                         }))};
    for (const FileOutcome& file : outcomes)
    {
        if (file.act != FileOutcome::Act::Trashed)
            continue;
        observer.SetWorkerProgress(progress);
        ++progress.done;
        if (observer.IsCancelRequested())
        {
            outcome.kind = RestoreOutcome::Kind::Interrupted;
            break;
        }
        // Starts as still trashed with no names left over; the loop below adds those that fail.
        FileOutcome done{file.file, FileOutcome::Act::Trashed, file.kept, std::nullopt, {}};
        for (std::size_t n = 0; n < file.trashed.size(); ++n)
        {
            Trouble problem = PutBack(file.trashed[n], false, lines, outcome);
            // The first name alone decides: if it comes back and the second fails, the file is
            // Restored, yet carries the second's problem and lists that name as trashed.
            if (n == 0 && !problem)
                done.act = FileOutcome::Act::Restored;
            if (!problem)
                continue;
            // The first problem is kept; later ones reach the caller only through PutBack's
            // leftInTrash callback and count.
            if (!done.problem)
                done.problem = std::move(problem);
            done.trashed.push_back(file.trashed[n]);
        }
        outcome.files.push_back(std::move(done));
    }
    return outcome;
}
