// SPDX-License-Identifier: MIT
#include "engine/run/CleanUp.h"

#include <set>

#include "engine/clean/CheckedCopy.h"
#include "engine/clean/CleanPlan.h"
#include "engine/clean/CleanReport.h"
#include "engine/clean/HardLink.h"
#include "engine/clean/Trash.h"
#include "engine/os/TrashFolders.h"

namespace
{
class CleanUpRun
{
public:
    CleanUpRun(const CleanUpJob& job, RunObserver& observer, const CleanUpLines& lines)
        : m_job(job), m_observer(observer), m_lines(lines)
    {
    }

    // Checks one copy and acts on it (or, in a dry run, says what it would do): empty
    // when done, else the reason it was left alone, or kStopRequested.
    std::string CleanOne(const PlannedCopy& planned)
    {
        CheckedCopy checked;
        std::string reason = CheckCopy(planned, [this] { return m_observer.IsCancelRequested(); }, m_blocks, checked);
        if (!reason.empty())
            return reason;
        const FileKey& keptKey = planned.kept->key;
        if (m_job.action == CleanUpJob::Action::HardLink)
            return m_job.dryRun ? HardLinkAllowed(checked) : ReplaceByHardLink(checked, keptKey);
        TrashFolder trash;
        reason = FindTrash(checked.copy, planned.copy->path, !m_job.dryRun, trash);
        if (!reason.empty())
            return reason;
        if (!m_job.dryRun)
            return MoveToTrash(checked, planned.copy->path, keptKey, trash);
        if (!trash.toBeMade.empty() && m_toBeMade.insert(trash.toBeMade).second && m_lines.trashToMake)
            m_lines.trashToMake(trash.toBeMade);
        return {};
    }

private:
    const CleanUpJob& m_job;
    RunObserver& m_observer;
    const CleanUpLines& m_lines;
    std::set<std::string> m_toBeMade;
    CompareBlocks m_blocks;
};
} // namespace

namespace
{
CleanUpOutcome CarryOut(const CleanPlan& plan, const CleanUpJob& job, RunObserver& observer,
                        const CleanUpLines& lines)
{
    CleanUpOutcome outcome;
    outcome.groupsWithoutReference = plan.groupsWithoutReference;
    outcome.groupsInTrash = plan.groupsInTrash;
    for (const SetAside& aside : plan.setAside)
    {
        ++outcome.leftAlone;
        lines.leftAlone(aside.file->path, aside.reason);
    }
    CleanUpRun run(job, observer, lines);
    RunProgress progress{Step::CleanUp, 0, plan.copies.size()};
    for (const PlannedCopy& planned : plan.copies)
    {
        observer.SetWorkerProgress(progress);
        ++progress.done;
        const std::string reason = observer.IsCancelRequested() ? kStopRequested : run.CleanOne(planned);
        if (reason == kStopRequested)
        {
            outcome.kind = CleanUpOutcome::Kind::Interrupted;
            break;
        }
        if (reason.empty())
        {
            ++outcome.handled;
            outcome.handledBytes += planned.copy->key.size;
            lines.done(planned.copy->path, planned.kept->path);
        }
        else
        {
            ++outcome.leftAlone;
            lines.leftAlone(planned.copy->path, reason);
        }
    }
    return outcome;
}
} // namespace

CleanUpOutcome CleanUp(const CleanUpJob& job, RunObserver& observer, const CleanUpLines& lines)
{
    ResultGroups groups;
    std::string refusal;
    if (!ReadCleanReport(job.report, groups, refusal))
    {
        CleanUpOutcome outcome;
        outcome.kind = CleanUpOutcome::Kind::Refused;
        outcome.refusal = refusal;
        return outcome;
    }
    return CarryOut(PlanCleanUp(groups, job.keep, InTrashByFolder()), job, observer, lines);
}

CleanUpOutcome CleanUpMarked(const ResultGroups& groups, const std::vector<bool>& marked, const CleanUpJob& job,
                             RunObserver& observer, const CleanUpLines& lines)
{
    return CarryOut(PlanMarkedCleanUp(groups, marked, InTrashByFolder()), job, observer, lines);
}
