// SPDX-License-Identifier: MIT
// The hashing step's progress in bytes, for a face that shows a rate and the time
// left: the bytes dealt with against the bytes the step deals with. The total is the
// step's first bound and never shrinks while the step runs; bytes it then finds it
// need not read (a file told apart by its first block) count as dealt with, so the
// count moves on as the work does. The readers add to one counter (through
// OpenFile::bytesRead); only the worker reports, at its own progress points, so the
// cost per block is one atomic add.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/run/WorkerReceiver.h"

class HashingBytes
{
public:
    explicit HashingBytes(RunObserver& receiver) : m_receiver(receiver) {}

    std::atomic<std::uint64_t>* Counter() { return &m_read; }

    // At most `more` bytes are left to read. Called again with a closer bound once the
    // step knows more; a bound past the total (work the step took on since) raises it.
    void ExpectAtMost(std::uint64_t more)
    {
        const std::uint64_t read = Read();
        m_total = std::max(m_total, read + more);
        m_skipped = m_total - read - more;
        Report();
    }
    // Nothing more will be read.
    void Finish()
    {
        m_skipped = m_total - std::min(Read(), m_total);
        Report();
    }

    // Sends the count when it changed; never more than the total, even for a file
    // that grew since it was measured.
    void Report()
    {
        const std::uint64_t read = Read();
        const std::uint64_t done = std::min(read + m_skipped, m_total);
        if (done == m_sentDone && m_total == m_sentTotal)
            return;
        m_sentDone = done;
        m_sentTotal = m_total;
        m_receiver.SetHashingBytes(read, done, m_total);
    }

private:
    std::uint64_t Read() const { return m_read.load(std::memory_order_relaxed); }

    RunObserver& m_receiver;
    std::atomic<std::uint64_t> m_read{0};
    std::uint64_t m_total = 0;
    std::uint64_t m_skipped = 0;  // bytes the step found it need not read
    std::uint64_t m_sentDone = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_sentTotal = 0;
};
