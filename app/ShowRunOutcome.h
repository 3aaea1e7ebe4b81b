// SPDX-License-Identifier: MIT
// How the desktop shows a search's outcome: what went wrong first, each record as one
// error, then the headline; a clean run's headline as a message. Shown together, in
// one box, before this returns.
#pragma once

struct RunOutcome;

void ShowRunOutcome(const RunOutcome& outcome);
