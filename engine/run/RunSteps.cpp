#include "engine/run/RunSteps.h"

#include <cstddef>

namespace
{
// In the order of the enumeration.
const char* const kStepTexts[] = {
    "Step 1/6: Searching for files...",      "Step 2/6: Reading file sizes ...",
    "Step 3/6: Comparing file sizes ...",    "Step 4/6: Calculating file hashes ...",
    "Step 5/6: Comparing file hashes ...",   "Step 6/6: Saving output file ...",
};
static_assert(sizeof kStepTexts / sizeof kStepTexts[0] == static_cast<std::size_t>(Step::SaveResult) + 1);
} // namespace

wxString StepText(Step step) { return kStepTexts[static_cast<std::size_t>(step)]; }
