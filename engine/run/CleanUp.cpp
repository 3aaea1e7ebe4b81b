#include "engine/run/CleanUp.h"

#include "engine/clean/CheckedCopy.h"
#include "engine/clean/CleanPlan.h"
#include "engine/clean/CleanReport.h"
#include "engine/clean/HardLink.h"
#include "engine/clean/Trash.h"

namespace
{
// Checks one copy and acts on it (or, in a dry run, says what it would do): empty when
// done, else the reason it was left alone.
std::string CleanOne(const CleanUpJob& job, const PlannedCopy& planned, const CleanUpLines& lines)
{
    CheckedCopy checked;
    std::string reason = CheckCopy(planned, checked);
    if (!reason.empty())
        return reason;
    const bool trash = job.action == CleanUpJob::Action::Trash;
    if (job.dryRun)
    {
        reason = trash ? TrashFor(checked.copy, planned.copy.path) : HardLinkAllowed(checked);
        if (reason.empty())
            lines.planned(planned.copy.path, planned.kept.path);
        return reason;
    }
    return trash ? MoveToTrash(checked.copy, planned.copy.path) : ReplaceByHardLink(checked);
}
} // namespace

CleanUpOutcome CleanUp(const CleanUpJob& job, const std::atomic<bool>& stop, const CleanUpLines& lines)
{
    CleanUpOutcome outcome;
    std::vector<ReportedGroup> groups;
    if (!ReadCleanReport(job.report, groups, outcome.refusal))
    {
        outcome.kind = CleanUpOutcome::Kind::Refused;
        return outcome;
    }
    for (const PlannedCopy& planned : PlanCleanUp(groups, job.keepFirst))
    {
        if (stop)
        {
            outcome.kind = CleanUpOutcome::Kind::Interrupted;
            break;
        }
        const std::string reason = CleanOne(job, planned, lines);
        if (reason.empty())
        {
            ++outcome.handled;
            outcome.handledBytes += planned.copy.key.size;
        }
        else
        {
            ++outcome.leftAlone;
            lines.leftAlone(planned.copy.path, reason);
        }
    }
    return outcome;
}
