// The hashing step's progress in bytes, for a face that shows a rate and the time
// left: the bytes its threads have read against the bytes it expects to read. The
// readers add to one counter (through OpenFile::bytesRead); only the worker reports,
// at its own progress points, so the cost per block is one atomic add.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/WorkerReceiver.h"

class HashingBytes
{
public:
    explicit HashingBytes(WorkerReceiver& receiver) : m_receiver(receiver) {}

    std::atomic<std::uint64_t>* Counter() { return &m_read; }

    // At most `more` bytes are left to read: the total becomes what was read so far
    // plus that, reported. Called again with a closer bound once the step knows more.
    void ExpectAtMost(std::uint64_t more)
    {
        m_total = Read() + more;
        Report();
    }
    // Nothing more will be read: what was read is the total.
    void Finish()
    {
        m_total = Read();
        Report();
    }

    // Sends the count when it changed; never more than the total, even for a file
    // that grew since it was measured.
    void Report()
    {
        const std::uint64_t done = std::min(Read(), m_total);
        if (done == m_sentDone && m_total == m_sentTotal)
            return;
        m_sentDone = done;
        m_sentTotal = m_total;
        m_receiver.SetHashingBytes(done, m_total);
    }

private:
    std::uint64_t Read() const { return m_read.load(std::memory_order_relaxed); }

    WorkerReceiver& m_receiver;
    std::atomic<std::uint64_t> m_read{0};
    std::uint64_t m_total = 0;
    std::uint64_t m_sentDone = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_sentTotal = 0;
};
