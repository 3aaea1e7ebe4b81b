// SPDX-License-Identifier: MIT
// The six steps of a run, in the order they run, the progress a run reports as it
// goes, and the texts a face shows for them. The run reports values; a face makes
// the text where it shows it.
#pragma once

#include <cstdint>

#include <wx/string.h>

enum class Step
{
    CollectFiles,   // 1: walk the start folder
    ReadSizes,      // 2: measure every file
    CompareSizes,   // 3: keep sizes that occur twice
    HashFiles,      // 4: digest the same-size files
    CompareHashes,  // 5: keep digests that occur twice
    SaveResult,     // 6: write the result file
    CleanUp,        // not a step of a search: a clean-up from a result, one unit per copy
    Restore,        // nor this: files a clean-up trashed put back, one unit per name
};

// Where a run is: `done` of the step's `total` units (files, groups). A total of 0
// means the step cannot tell yet how much it has to do.
struct RunProgress
{
    Step step = Step::CollectFiles;
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    bool operator==(const RunProgress& other) const
    {
        return step == other.step && done == other.done && total == other.total;
    }
};

// "Step 1/6: Searching for files..." to "Step 6/6: Saving output file ...".
wxString StepText(Step step);

// The share of the step done, as a progress bar shows it while the run goes: rounded
// down, at least 1 and at most 99 (a run is at 100% only once it has ended); 1 while
// the total is unknown.
int ProgressPercent(const RunProgress& progress);
