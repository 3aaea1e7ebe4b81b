// Which files of a report a clean-up acts on, and which file each one is checked
// against and kept in its place.
#pragma once

#include <vector>

#include "engine/clean/CleanReport.h"

struct PlannedCopy
{
    ReportedFile copy;
    ReportedFile kept;
};

// In each group the reference files are kept, and every other file is a copy of the
// first of them. A group without a reference is left alone, unless `keepFirst`: then
// its first file is kept. Copies in the order listed.
std::vector<PlannedCopy> PlanCleanUp(const std::vector<ReportedGroup>& groups, bool keepFirst);
