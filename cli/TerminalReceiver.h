// Receives the run for the command line: keeps the latest progress and the outcome,
// and wakes main() at the end event.
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/event.h>
#include <wx/thread.h>

#include "cli/ProgressLine.h"
#include "engine/run/WorkerReceiver.h"

class TerminalReceiver : public WorkerReceiver, public wxEvtHandler
{
public:
    explicit TerminalReceiver(const std::atomic<bool>& cancelRequested) : m_cancelRequested(cancelRequested) {}

    void SetWorkerProgress(wxString text, int percent) override
    {
        wxCriticalSectionLocker lock(m_lock);
        // The run's last report repeats its final message, which is printed once, at the end.
        if (m_ended)
            return;
        m_text = text;
        m_percent = percent;
    }
    void SetWorkerOutcome(RunOutcome outcome) override
    {
        wxCriticalSectionLocker lock(m_lock);
        m_outcome = std::move(outcome);
        m_ended = true;
    }
    void SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total) override
    {
        m_readBytes.store(read, std::memory_order_relaxed);
        m_hashedBytes.store(done, std::memory_order_relaxed);
        m_bytesToHash.store(total, std::memory_order_relaxed);
    }
    bool IsCancelRequested() override { return m_cancelRequested; }
    wxEvtHandler* GetWorkerEventHandler() override { return this; }

    // There is no event loop here: the end event is taken as it is queued.
    void QueueEvent(wxEvent* event) override
    {
        delete event;
        m_finished.Post();
    }

    bool WaitForEnd(int milliseconds) { return m_finished.WaitTimeout(milliseconds) == wxSEMA_NO_ERROR; }
    // Read only after the end event, which comes after the outcome.
    const RunOutcome& Outcome() const { return m_outcome; }

    ProgressSample Latest()
    {
        wxCriticalSectionLocker lock(m_lock);
        return {m_text, m_percent, m_readBytes.load(std::memory_order_relaxed),
                m_hashedBytes.load(std::memory_order_relaxed), m_bytesToHash.load(std::memory_order_relaxed)};
    }

private:
    const std::atomic<bool>& m_cancelRequested;
    wxCriticalSection m_lock;
    wxString m_text;
    int m_percent = 0;
    bool m_ended = false;
    std::atomic<std::uint64_t> m_readBytes{0};
    std::atomic<std::uint64_t> m_hashedBytes{0};
    std::atomic<std::uint64_t> m_bytesToHash{0};
    RunOutcome m_outcome;
    wxSemaphore m_finished;
};
