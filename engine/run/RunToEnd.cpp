// SPDX-License-Identifier: MIT
#include "engine/run/RunToEnd.h"

#include <utility>

#include <wx/log.h>
#include <wx/thread.h>

#include "engine/run/WorkerThread.h"

namespace
{
// Hands the run's reports on to the observer and wakes the waiting thread at its end.
class WaitingReceiver : public WorkerReceiver
{
public:
    explicit WaitingReceiver(RunObserver& observer) : m_observer(observer) {}

    void SetWorkerProgress(const RunProgress& progress) override { m_observer.SetWorkerProgress(progress); }
    void SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total) override
    {
        m_observer.SetHashingBytes(read, done, total);
    }
    bool IsCancelRequested() override { return m_observer.IsCancelRequested(); }
    void RunEnded(RunOutcome outcome) override
    {
        // The semaphore orders the write before the waiting thread's read.
        m_outcome = std::move(outcome);
        m_ended.Post();
    }

    bool WaitForEnd(int milliseconds) { return m_ended.WaitTimeout(milliseconds) == wxSEMA_NO_ERROR; }
    void WaitForEnd() { m_ended.Wait(); }
    RunOutcome TakeOutcome() { return std::move(m_outcome); }

private:
    RunObserver& m_observer;
    RunOutcome m_outcome;
    wxSemaphore m_ended;
};
} // namespace

std::optional<RunOutcome> RunToEnd(const SearchJob& job, RunObserver& observer, const std::function<void()>& tick,
                                   int tickMilliseconds)
{
    WaitingReceiver receiver(observer);
    WorkerThread worker(&receiver, job);
    if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR)
    {
        wxLogError("Can't create thread!");
        return std::nullopt;
    }
    if (tick)
    {
        while (!receiver.WaitForEnd(tickMilliseconds))
            tick();
    }
    else
    {
        receiver.WaitForEnd();
    }
    // RunEnded is the worker's last act: the thread is gone once this returns.
    worker.Wait(wxTHREAD_WAIT_BLOCK);
    return receiver.TakeOutcome();
}
