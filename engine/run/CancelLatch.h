// SPDX-License-Identifier: MIT
// A run's one answer to "should we stop?". The receiver is asked until it says yes;
// from then on the answer stays yes without asking, so every stage, and the hashing
// helper thread, stops at its next check and none of them can resume.
#pragma once

#include <atomic>

#include "engine/run/WorkerReceiver.h"

class CancelLatch
{
public:
    explicit CancelLatch(RunObserver& receiver) : m_receiver(receiver) {}

    // May be called from any of the run's threads (the receiver promises a thread-safe
    // IsCancelRequested).
    bool Poll()
    {
        if (!m_latched.load(std::memory_order_relaxed) && m_receiver.IsCancelRequested())
            m_latched.store(true, std::memory_order_relaxed);
        return m_latched.load(std::memory_order_relaxed);
    }

    // Whether the run was cancelled, without asking the receiver again.
    explicit operator bool() const { return m_latched.load(std::memory_order_relaxed); }

private:
    RunObserver& m_receiver;
    std::atomic<bool> m_latched{false};
};
