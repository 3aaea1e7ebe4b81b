// SPDX-License-Identifier: MIT
#include "engine/clean/CleanPlan.h"

#include <unordered_set>

#include "engine/model/CopyRule.h"

// Two planners turn result groups into pairs of a copy and the file kept for it, plus the files
// set aside with a reason. One lets a keep rule choose, the other follows the caller's marks. Each
// walks the groups once, in the order listed, with one set of identities for the whole run, so a
// file listed again counts at its first place outside a trash.
const char* const kInTrash = "lies in a trash folder";
const char* const kListedBefore = "is the same file as one listed before";
const char* const kIsReference = "lies in a reference folder";
const char* const kNothingKept = "no unmarked file of its group lies outside a trash";

CleanPlan PlanCleanUp(const ResultGroups& groups, KeepRule keep,
                      const std::function<bool(const std::string& path)>& inTrash)
{
    CleanPlan plan;
    std::unordered_set<FileId> seen;
    for (const ReportedGroup& group : groups)
    {
        std::vector<const ReportedFile*> live;
        bool trashed = false;
        for (const ReportedFile& file : group.files)
        {
            const char* reason = nullptr;
            // The trash is asked first, so that a trashed file leaves its identity out of `seen`
            // and cannot turn a live name of the same file into a repeat.
            if (inTrash(file.path))
                reason = kInTrash;
            else if (!seen.insert(file.key.id).second)
                reason = kListedBefore;
            if (reason)
                plan.setAside.push_back({&file, reason});
            else
                live.push_back(&file);
            trashed = trashed || reason == kInTrash;
        }
        if (live.size() < 2)
        {
            plan.groupsInTrash += trashed;
            continue;
        }
        const std::optional<std::size_t> kept = FileToKeep(keep, live);
        if (!kept)
        {
            ++plan.groupsWithoutReference;
            continue;
        }
        for (std::size_t k = 0; k < live.size(); ++k)
            if (IsRedundantCopy(live[k]->reference, k == *kept))
                plan.copies.push_back({live[k], live[*kept]});
    }
    return plan;
}

CleanPlan PlanMarkedCleanUp(const ResultGroups& groups, const std::vector<bool>& marked,
                            const std::function<bool(const std::string& path)>& inTrash)
{
    CleanPlan plan;
    std::unordered_set<FileId> seen;
    std::size_t flag = 0;
    for (const ReportedGroup& group : groups)
    {
        const ReportedFile* kept = nullptr;
        std::vector<const ReportedFile*> copies;
        for (const ReportedFile& file : group.files)
        {
            // `flag` runs on across the groups in step with the files and stops at the end of
            // `marked`: files past a short vector count as unmarked.
            const bool isMarked = flag < marked.size() && marked[flag++];
            const char* reason = nullptr;
            if (inTrash(file.path))
                reason = kInTrash;
            else if (!seen.insert(file.key.id).second)
                reason = kListedBefore;
            else if (isMarked && file.reference)
                reason = kIsReference;
            // An unmarked file with a reason is passed over without an entry and is not kept. Of
            // the others the first is kept, until the first reference file takes its place.
            if (isMarked && reason)
                plan.setAside.push_back({&file, reason});
            else if (isMarked)
                copies.push_back(&file);
            else if (!reason && (!kept || (file.reference && !kept->reference)))
                kept = &file;
        }
        // Pairing waits until the whole group was read, since the kept file may be listed after
        // its copies.
        for (const ReportedFile* copy : copies)
        {
            if (kept)
                plan.copies.push_back({copy, kept});
            else
                plan.setAside.push_back({copy, kNothingKept});
        }
        plan.groupsInTrash += !copies.empty() && !kept;
    }
    return plan;
}
