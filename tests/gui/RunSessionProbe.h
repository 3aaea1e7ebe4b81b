// SPDX-License-Identifier: MIT
// What a test needs of a session beyond its public face: the lock its job's
// reports wait for (holding it keeps the job at its next report), whether the
// dialog is inside its Update, and a tick of the progress timer on demand.
#pragma once

#include <wx/thread.h>
#include <wx/timer.h>

#include "app/RunSession.h"

class RunSessionProbe
{
public:
    static wxCriticalSection& ProgressLock(RunSession& session) { return session.m_progressLock; }
    static bool InProgressUpdate(const RunSession& session) { return session.m_inProgressUpdate; }
    static void Tick(RunSession& session)
    {
        wxTimerEvent tick(session.m_timer);
        session.ProcessEvent(tick);
    }
};
