// SPDX-License-Identifier: MIT
#include "engine/run/CleanUp.h"

#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

#include "engine/clean/CheckedCopy.h"
#include "engine/clean/HardLink.h"
#include "engine/clean/Trash.h"
#include "engine/model/BytePath.h"
#include "engine/report/ReadResult.h"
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

    // Checks one copy and acts on it (or, in a dry run, says what it would do). A name
    // moved to the trash is added to Trashed().
    Trouble CleanOne(const ReportedFile& copy, const ReportedFile& kept)
    {
        CheckedCopy checked;
        if (Trouble problem = CheckCopy(copy, kept, [this] { return m_observer.IsCancelRequested(); }, m_blocks, checked))
            return problem;
        if (m_job.action == CleanUpJob::Action::HardLink)
            return m_job.dryRun ? HardLinkRefused(checked) : ReplaceByHardLink(checked, kept.key);
        TrashFolder trash;
        if (Trouble problem = FindTrash(checked.copy.folder.get(), std::string(BytePath::Parent(copy.path)),
                                        checked.copy.st.st_dev, !m_job.dryRun, trash))
            return problem;
        if (!m_job.dryRun)
        {
            TrashedAs moved;
            Trouble problem = MoveToTrash(checked, copy.path, kept.key, trash, moved);
            if (!problem)
                m_trashed.push_back(std::move(moved));
            return problem;
        }
        if (!trash.toBeMade.empty() && m_toBeMade.insert(trash.toBeMade).second && m_lines.trashToMake)
            m_lines.trashToMake(trash.toBeMade);
        return std::nullopt;
    }

    // Another name of `copy`, after the act on its first: it must still lead to that
    // file as the report measured it, but for its change time, which the act moved.
    // Then it gets every check and the act the first name got.
    Trouble CleanOtherName(const ReportedFile& copy, const std::string& name, const ReportedFile& kept)
    {
        ReportedFile other{name, copy.reference, copy.key, {}};
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && FileKey::FromStat(st).id == copy.key.id)
            other.key.ctimeNs = FileKey::FromStat(st).ctimeNs;
        return CleanOne(other, kept);
    }

    // The names moved to the trash since last asked.
    std::vector<TrashedAs> Trashed() { return std::exchange(m_trashed, {}); }

private:
    const CleanUpJob& m_job;
    RunObserver& m_observer;
    const CleanUpLines& m_lines;
    std::set<std::string> m_toBeMade;
    CompareBlocks m_blocks;
    std::vector<TrashedAs> m_trashed;
};
enum class Names { Every, NotEvery, Stopped };

// The other names of `copy`, after its first was handled, each said as it goes; the
// names left alone are added to `leftAlone`.
Names CleanOtherNames(CleanUpRun& run, const ReportedFile& copy, const ReportedFile& kept, RunObserver& observer,
                      const CleanUpLines& lines, std::uint64_t& leftAlone)
{
    Names names = Names::Every;
    for (const std::string& name : copy.otherNames)
    {
        const Trouble problem = observer.IsCancelRequested() ? Problem{Problem::Kind::Stopped, {}}
                                                             : run.CleanOtherName(copy, name, kept);
        if (problem && problem->kind == Problem::Kind::Stopped)
            return Names::Stopped;
        if (problem)
        {
            names = Names::NotEvery;
            leftAlone += problem->NeedsAttention();
            if (lines.leftAlone)
                lines.leftAlone(name, *problem);
        }
        else if (lines.done)
        {
            lines.done(name, kept.path);
        }
    }
    return names;
}
} // namespace

CleanUpOutcome CarryOut(const CleanSelection& selection, const CleanPlan& plan, const CleanUpJob& job,
                        RunObserver& observer, const CleanUpLines& lines)
{
    CleanUpOutcome outcome;
    outcome.groupsInTrash = plan.groupsInTrash;
    const auto leftAlone = [&](std::size_t file, const Problem& why) {
        outcome.leftAlone += why.NeedsAttention();
        if (lines.leftAlone)
            lines.leftAlone(selection.File(file).path, why);
        if (!job.dryRun)
            outcome.files.push_back({file, FileOutcome::Act::LeftAlone, 0, why});
    };
    for (const SetAside& aside : plan.setAside)
        leftAlone(aside.file, aside.why);
    CleanUpRun run(job, observer, lines);
    RunProgress progress{Step::CleanUp, 0, plan.copies.size()};
    const FileOutcome::Act act =
        job.action == CleanUpJob::Action::Trash ? FileOutcome::Act::Trashed : FileOutcome::Act::Linked;
    for (const PlannedCopy& planned : plan.copies)
    {
        observer.SetWorkerProgress(progress);
        ++progress.done;
        const ReportedFile& copy = selection.File(planned.copy);
        const ReportedFile& kept = selection.File(planned.kept);
        const Trouble problem = observer.IsCancelRequested() ? Problem{Problem::Kind::Stopped, {}}
                                                             : run.CleanOne(copy, kept);
        if (problem && problem->kind == Problem::Kind::Stopped)
        {
            outcome.kind = CleanUpOutcome::Kind::Interrupted;
            break;
        }
        if (problem)
        {
            leftAlone(planned.copy, *problem);
            continue;
        }
        if (lines.done)
            lines.done(copy.path, kept.path);
        // The copy's bytes are freed only once every name of it is handled.
        const Names names = CleanOtherNames(run, copy, kept, observer, lines, outcome.leftAlone);
        if (!job.dryRun)
            outcome.files.push_back({planned.copy, act, planned.kept, std::nullopt, run.Trashed()});
        if (names == Names::Every)
        {
            ++outcome.handled;
            outcome.handledBytes += copy.key.size;
        }
        if (names == Names::Stopped)
        {
            outcome.kind = CleanUpOutcome::Kind::Interrupted;
            break;
        }
    }
    return outcome;
}

CleanUpOutcome CleanUp(const CleanUpJob& job, RunObserver& observer, const CleanUpLines& lines)
{
    SearchResult read;
    if (Trouble refusal = ReadResult(job.report, read))
    {
        CleanUpOutcome outcome;
        outcome.kind = CleanUpOutcome::Kind::Refused;
        outcome.refusal = std::move(refusal);
        return outcome;
    }
    InTrashByFolder inTrash;
    CleanSelection selection(std::move(read.groups), [&](const std::string& path) { return inTrash(path); });
    const CleanSelection::RuleMarks marks = selection.MarkAllBut(job.keep, {});
    CleanUpOutcome outcome =
        CarryOut(selection, selection.Plan(CleanSelection::Tell::Every), job, observer, lines);
    outcome.groupsWithoutReference = marks.keptNone;
    return outcome;
}
