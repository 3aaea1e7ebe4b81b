// A face in miniature: the real WorkerThread, a receiver like the command line's,
// and a normal return from main once the run has ended, so that the toolkit's
// clean-up at exit runs. WorkerLifetimeTest runs it many times: a worker thread
// still finishing while that clean-up runs crashes or hangs some of the exits.
// Usage: worker_exit_probe START_FOLDER OUTPUT_FILE
#include <cstdio>

#include <wx/init.h>
#include <wx/thread.h>

#include "Common/zwxFileCommon.h"
#include "engine/model/FileEntries.h"
#include "engine/run/WorkerThread.h"

namespace
{
class Receiver : public WorkerReceiver, public wxEvtHandler
{
public:
    void SetWorkerProgress(wxString, int) override {}
    // Read only after the end event, which comes after it.
    void SetWorkerOutcome(RunOutcome outcome) override { m_kind = outcome.kind; }
    bool IsCancelRequested() override { return false; }
    wxEvtHandler* GetWorkerEventHandler() override { return this; }
    void QueueEvent(wxEvent* event) override
    {
        delete event;
        m_finished.Post();
    }

    RunOutcome::Kind WaitForEnd()
    {
        m_finished.Wait();
        return m_kind;
    }

private:
    RunOutcome::Kind m_kind = RunOutcome::Kind::Failed;
    wxSemaphore m_finished;
};
} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk() || argc != 3)
        return 2;
    zsFileCommon::UseByteExactFileNames();

    SearchJob job;
    job.startFolder = FileNameFromBytes(argv[1]);
    job.outputFile = FileNameFromBytes(argv[2]);
    Receiver receiver;
    WorkerThread worker(&receiver, job);
    if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR)
        return 2;
    const RunOutcome::Kind kind = receiver.WaitForEnd();
    worker.Wait(wxTHREAD_WAIT_BLOCK);
    return kind == RunOutcome::Kind::Summary ? 0 : 1;
}
