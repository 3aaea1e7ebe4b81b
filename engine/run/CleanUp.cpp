// SPDX-License-Identifier: MIT
#include "engine/run/CleanUp.h"

#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

#include "engine/clean/CheckedCopy.h"
#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/HardLink.h"
#include "engine/clean/ShareStorage.h"
#include "engine/clean/Trash.h"
#include "engine/clean/WhatFoldersAllow.h"
#include "engine/model/BytePath.h"
#include "engine/report/ReadResult.h"
#include "engine/os/TrashFolders.h"

namespace
{
// The last word of a line that says nothing was done, per act.
const char* NothingDone(CleanUpJob::Action action)
{
    switch (action)
    {
    case CleanUpJob::Action::HardLink: return "linked";
    case CleanUpJob::Action::Dedupe: return "shared";
    case CleanUpJob::Action::Trash: break;
    }
    return "moved";
}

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
        const auto stop = [this] { return m_observer.IsCancelRequested(); };
        Trouble problem;
        if (m_job.action == CleanUpJob::Action::HardLink &&
            FinishInterruptedLink(copy, kept, m_job.dryRun, stop, m_blocks, problem))
            return problem;
        CheckedCopy checked;
        // A kept file changed unseen after the compare would leave the copy's bytes only
        // in the trash: both files' file systems must show every writer.
        if ((problem = CheckCopy(copy, kept, stop, m_blocks, checked)) ||
            (problem = WritersUnseen(checked.copy.file.get(), NothingDone(m_job.action))) ||
            (problem = WritersUnseen(checked.kept.file.get(), NothingDone(m_job.action))))
            return problem;
        if (m_job.action == CleanUpJob::Action::HardLink)
            return m_job.dryRun ? HardLinkRefused(checked) : ReplaceByHardLink(checked, kept.key);
        if (m_job.action == CleanUpJob::Action::Dedupe)
            return m_job.dryRun ? SharingRefused(checked) : ShareStorage(checked, kept.key);
        // Asked before a missing trash is made: a real run refused here makes none.
        TrashFolder trash;
        if ((problem = FolderRefusesNames(checked.copy.folder.get(), "cannot move to the trash")) ||
            (problem = FindTrash(checked.copy.folder.get(), std::string(BytePath::Parent(copy.path)),
                                 checked.copy.st.st_dev, !m_job.dryRun, trash)) ||
            (problem = TrashRefusesNames(trash)))
            return problem;
        if (!m_job.dryRun)
        {
            TrashedAs moved;
            if (!(problem = MoveToTrash(checked, copy.path, kept.key, trash, moved)))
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
    // `kept`: the file a planned copy was checked against.
    const auto leftAlone = [&](std::size_t file, const Problem& why, std::size_t kept = 0) {
        outcome.leftAlone += why.NeedsAttention();
        if (why.kind == Problem::Kind::AlreadyShared && lines.alreadyShared)
            lines.alreadyShared(selection.File(file).path, selection.File(kept).path);
        else if (lines.leftAlone)
            lines.leftAlone(selection.File(file).path, why);
        if (!job.dryRun)
            outcome.files.push_back({file, FileOutcome::Act::LeftAlone, 0, why});
    };
    for (const SetAside& aside : plan.setAside)
        leftAlone(aside.file, aside.why);
    CleanUpRun run(job, observer, lines);
    RunProgress progress{Step::CleanUp, 0, plan.copies.size()};
    const FileOutcome::Act act = job.action == CleanUpJob::Action::Trash      ? FileOutcome::Act::Trashed
                                 : job.action == CleanUpJob::Action::HardLink ? FileOutcome::Act::Linked
                                                                              : FileOutcome::Act::Shared;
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
            leftAlone(planned.copy, *problem, planned.kept);
            continue;
        }
        if (lines.done)
            lines.done(copy.path, kept.path);
        // The copy's bytes are freed only once every name of it is handled. Sharing
        // storage acts on the file, whatever its names.
        const Names names = job.action == CleanUpJob::Action::Dedupe
                                ? Names::Every
                                : CleanOtherNames(run, copy, kept, observer, lines, outcome.leftAlone);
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
    const CleanSelection::Pairing pairing = job.action == CleanUpJob::Action::Trash ? CleanSelection::Pairing::Group
                                                                                   : CleanSelection::Pairing::FileSystem;
    CleanUpOutcome outcome =
        CarryOut(selection, selection.Plan(CleanSelection::Tell::Every, pairing), job, observer, lines);
    outcome.groupsWithoutReference = marks.keptNone;
    return outcome;
}
