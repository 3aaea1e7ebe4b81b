// What a run needs from the window (or terminal) that follows it. The main window
// implements it, and so does the command-line program; the worker never touches
// anything else of its receiver.
#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/run/RunOutcome.h"

class WorkerReceiver
{
public:
    virtual ~WorkerReceiver() = default;

    // Called on the worker thread; stores the latest status line and percentage.
    // Must not block for long and must not touch a window.
    virtual void SetWorkerProgress(wxString text, int percent) = 0;

    // Called once on the worker thread at the end of the run, before the final 100%
    // report and the end event.
    virtual void SetWorkerOutcome(RunOutcome outcome) = 0;

    // Called by the run's threads while files are hashed: the bytes read so far, and
    // the bytes dealt with (read, or found not to need reading) of the bytes the hashing
    // step deals with, a total that does not shrink. Must be cheap and thread-safe; a
    // face that shows no rate or time left ignores it.
    virtual void SetHashingBytes(std::uint64_t /*read*/, std::uint64_t /*done*/, std::uint64_t /*total*/) {}

    // Called by the run's threads (the worker and its hashing helper), often: per
    // file, per block. Must be cheap and thread-safe.
    virtual bool IsCancelRequested() = 0;

    // Where the end-of-run event (wxEVT_THREAD, ID_WORKER_EVENT, payload -1) is queued.
    virtual wxEvtHandler* GetWorkerEventHandler() = 0;
};

// Reserved once per process with wxNewId; shared by the worker and the event tables.
extern const int ID_WORKER_EVENT;
