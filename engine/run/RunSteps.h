// The six steps of a run, in the order they run, with the status line each shows.
// Every progress text of a run comes from here.
#pragma once

#include <wx/string.h>

enum class Step
{
    CollectFiles,   // 1: walk the start folder
    ReadSizes,      // 2: measure every file
    CompareSizes,   // 3: keep sizes that occur twice
    HashFiles,      // 4: digest the same-size files
    CompareHashes,  // 5: keep digests that occur twice
    SaveResult,     // 6: write the result file
};

wxString StepText(Step step);
