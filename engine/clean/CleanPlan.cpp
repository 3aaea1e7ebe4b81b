// SPDX-License-Identifier: MIT
#include "engine/clean/CleanPlan.h"

#include <unordered_set>

#include "engine/model/CopyRule.h"

const char* const kInTrash = "lies in a trash folder";
const char* const kListedBefore = "is the same file as one listed before";

CleanPlan PlanCleanUp(const std::vector<ReportedGroup>& groups, KeepRule keep,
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
