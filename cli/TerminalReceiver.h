// SPDX-License-Identifier: MIT
// Follows the run for the command line: keeps the latest progress for the line that
// main() redraws while it waits, and passes on Ctrl-C.
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/thread.h>

#include "cli/ProgressLine.h"
#include "engine/run/WorkerReceiver.h"

// Holds the newest state a run reports, so that Latest can hand it to ProgressLine as one sample.
// The step and the started flag change together under a lock, the byte counts are separate
// atomics, and the cancel flag is only read here, being set elsewhere by the signal handler.
class TerminalReceiver : public RunObserver
{
public:
    explicit TerminalReceiver(const std::atomic<bool>& cancelRequested) : m_cancelRequested(cancelRequested) {}

    void SetWorkerProgress(const RunProgress& progress) override
    {
        wxCriticalSectionLocker lock(m_lock);
        m_progress = progress;
        m_started = true;
    }
    void SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total) override
    {
        // The three stores are independent and the lock is not taken, so a sample read between
        // them can pair a new count with an older total.
        m_readBytes.store(read, std::memory_order_relaxed);
        m_hashedBytes.store(done, std::memory_order_relaxed);
        m_bytesToHash.store(total, std::memory_order_relaxed);
    }
    bool IsCancelRequested() override { return m_cancelRequested; }

    ProgressSample Latest()
    {
        wxCriticalSectionLocker lock(m_lock);
        return {m_started, m_progress, m_readBytes.load(std::memory_order_relaxed),
                m_hashedBytes.load(std::memory_order_relaxed), m_bytesToHash.load(std::memory_order_relaxed)};
    }

private:
    // Held by reference, so the flag must outlive the receiver.
    const std::atomic<bool>& m_cancelRequested;
    wxCriticalSection m_lock;
    bool m_started = false;
    RunProgress m_progress;
    std::atomic<std::uint64_t> m_readBytes{0};
    std::atomic<std::uint64_t> m_hashedBytes{0};
    std::atomic<std::uint64_t> m_bytesToHash{0};
};
