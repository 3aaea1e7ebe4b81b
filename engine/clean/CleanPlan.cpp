#include "engine/clean/CleanPlan.h"

#include <algorithm>

std::vector<PlannedCopy> PlanCleanUp(const std::vector<ReportedGroup>& groups, bool keepFirst)
{
    std::vector<PlannedCopy> plan;
    for (const ReportedGroup& group : groups)
    {
        const auto isReference = [](const ReportedFile& file) { return file.reference; };
        auto kept = std::find_if(group.files.begin(), group.files.end(), isReference);
        const bool anyReference = kept != group.files.end();
        if (!anyReference && !keepFirst)
            continue;
        if (!anyReference)
            kept = group.files.begin();
        for (auto file = group.files.begin(); file != group.files.end(); ++file)
            if (file != kept && (anyReference ? !file->reference : true))
                plan.push_back({*file, *kept});
    }
    return plan;
}
