// SPDX-License-Identifier: MIT
// The closing line of a run on the terminal: what the result amounts to.
#pragma once

#include <string>

struct ResultTotals;

// "3,412 groups, 8,210 redundant copies, 12.4 GB reclaimable" (singular for one).
std::string TotalsLine(const ResultTotals& totals);
