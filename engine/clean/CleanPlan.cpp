// SPDX-License-Identifier: MIT
#include "engine/clean/CleanPlan.h"

#include <algorithm>
#include <unordered_set>

#include "engine/model/CopyRule.h"

const char* const kInTrash = "lies in a trash folder";
const char* const kListedBefore = "is the same file as one listed before";

CleanPlan PlanCleanUp(const std::vector<ReportedGroup>& groups, bool keepFirst,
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
        const auto isReference = [](const ReportedFile* file) { return file->reference; };
        const auto firstReference = std::find_if(live.begin(), live.end(), isReference);
        const bool hasReference = firstReference != live.end();
        if (!hasReference && !keepFirst)
        {
            ++plan.groupsWithoutReference;
            continue;
        }
        const ReportedFile* kept = hasReference ? *firstReference : live.front();
        for (std::size_t k = 0; k < live.size(); ++k)
            if (IsRedundantCopy(hasReference, k, live[k]->reference))
                plan.copies.push_back({live[k], kept});
    }
    return plan;
}
