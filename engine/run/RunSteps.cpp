// SPDX-License-Identifier: MIT
#include "engine/run/RunSteps.h"

#include <cmath>
#include <cstddef>

namespace
{
// In the order of the enumeration.
const char* const kStepTexts[] = {
    "Step 1/6: Searching for files...",      "Step 2/6: Reading file sizes ...",
    "Step 3/6: Comparing file sizes ...",    "Step 4/6: Calculating file hashes ...",
    "Step 5/6: Comparing file hashes ...",   "Step 6/6: Saving output file ...",
    "Cleaning up ...",                       "Restoring from the trash ...",
};
// Restore, the last step, has value 7, so eight texts are required. Only the count is checked:
// reordered steps would still compile with wrong texts.
static_assert(sizeof kStepTexts / sizeof kStepTexts[0] == static_cast<std::size_t>(Step::Restore) + 1);
} // namespace

wxString StepText(Step step) { return kStepTexts[static_cast<std::size_t>(step)]; }

int ProgressPercent(const RunProgress& progress)
{
    // Also keeps the division below from having a zero divisor.
    if (progress.total == 0)
        return 1;
    const int p = static_cast<int>(
        std::floor(static_cast<double>(progress.done) / static_cast<double>(progress.total) * 100.0));
    // 1 of 3 gives 33, 0 of 5 gives 1, and 5 of 5 gives 99.
    return p >= 100 ? 99 : (p <= 0 ? 1 : p);
}
