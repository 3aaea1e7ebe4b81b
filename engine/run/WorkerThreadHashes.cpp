// SPDX-License-Identifier: MIT
// WorkerThread, steps 4 and 5: same-size files get their SHA-256; only digests that
// occur twice stay.
#include "engine/job/ResultFormat.h"
#include "engine/run/HashStep.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::KeepsKeys() const
{
    return m_job.keepGroups || ResultFormatOf(m_job.outputFile) == ResultFormat::Json;
}

void WorkerThread::CompareHash()
{
    HashStep step(m_entries, m_job.digestCacheFile, KeepsKeys(),
                  {[this](Step s, std::uint64_t total) { BeginStep(s, total); },
                   [this](std::uint64_t done) { ReportProgress(done); }},
                  m_cancelled, *m_frame, m_skipped);
    step.Run();
    m_digestsFromCache = step.DigestsFromCache();
}
