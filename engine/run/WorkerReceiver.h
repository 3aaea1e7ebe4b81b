// SPDX-License-Identifier: MIT
// What a run needs from the face that follows it. A face that waits for its run on
// the thread that started it (the command line, a test) implements RunObserver and
// hands it to RunToEnd; the main window, whose thread runs an event loop meanwhile,
// implements WorkerReceiver and learns of the end through RunEnded. The worker never
// touches anything else of either.
#pragma once

#include <cstdint>

#include "engine/run/RunOutcome.h"
#include "engine/run/RunSteps.h"

class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // Called on the worker thread whenever the step or its percentage changes; keeps
    // the latest. Must not block for long and must not touch a window.
    virtual void SetWorkerProgress(const RunProgress& progress) = 0;

    // Called by the run's threads while files are hashed: the bytes read so far, and
    // the bytes dealt with (read, or found not to need reading) of the bytes the hashing
    // step deals with, a total that does not shrink. Must be cheap and thread-safe; a
    // face that shows no rate or time left ignores it.
    virtual void SetHashingBytes(std::uint64_t /*read*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}

    // Called by the run's threads (the worker and its hashing helper), often: per
    // file, per block. Must be cheap and thread-safe.
    virtual bool IsCancelRequested() = 0;
};

class WorkerReceiver : public RunObserver
{
public:
    // The worker's last call, on its thread, once the run is over. From its start the
    // receiver may go away at any moment: the worker touches nothing of it afterwards.
    virtual void RunEnded(RunOutcome outcome) = 0;
};
