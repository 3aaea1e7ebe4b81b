// SPDX-License-Identifier: MIT
// A run for a face that waits for it: the command line, the benchmarks, the tests.
#pragma once

#include <functional>
#include <optional>

#include "engine/job/SearchJob.h"
#include "engine/run/RunOutcome.h"
#include "engine/run/WorkerReceiver.h"

// Runs `job` on a worker thread that reports to `observer`, and returns its outcome
// once the thread is gone. Meanwhile `tick`, when given, is called on this thread
// about every `tickMilliseconds` (a face draws its progress there). Nothing when the
// thread could not be started, which is logged.
std::optional<RunOutcome> RunToEnd(const SearchJob& job, RunObserver& observer,
                                   const std::function<void()>& tick = {}, int tickMilliseconds = 100);
