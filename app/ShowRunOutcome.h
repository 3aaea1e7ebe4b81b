// SPDX-License-Identifier: MIT
// How the desktop shows a search's outcome: what went wrong first, each record as one
// error, then the headline; a clean run's headline as a message. Shown together, in
// one box, before this returns.
#pragma once

#include <optional>

#include "engine/run/RunOutcome.h"

void ShowRunOutcome(const RunOutcome& outcome);

// For a window that shows a search's groups at its end: the outcome, when the run
// reached its summary. Otherwise nothing, once what there is to say has been shown:
// what a run without a summary logged, with its headline; what was logged when the
// run could not start; nothing for a cancelled run.
const RunOutcome* SearchSummary(const std::optional<RunOutcome>& outcome);
