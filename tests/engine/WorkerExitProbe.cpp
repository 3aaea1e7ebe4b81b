// SPDX-License-Identifier: MIT
// A face in miniature: the real worker run to its end as the command line runs it,
// and a normal return from main afterwards, so that the toolkit's clean-up at exit
// runs. WorkerLifetimeTest runs it many times: a worker thread still finishing while
// that clean-up runs crashes or hangs some of the exits.
// Usage: worker_exit_probe START_FOLDER OUTPUT_FILE
#include <wx/init.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/run/RunToEnd.h"

namespace
{
class Observer : public RunObserver
{
public:
    void SetWorkerProgress(const RunProgress&) override {}
    bool IsCancelRequested() override { return false; }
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
    Observer observer;
    const std::optional<RunOutcome> outcome = RunToEnd(job, observer);
    if (!outcome)
        return 2;
    return outcome->kind == RunOutcome::Kind::Summary ? 0 : 1;
}
