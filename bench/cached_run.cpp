// Runs the engine once as `twinlode-cli --quiet --force [--cache-file FILE] TREE OUT`
// does, for timing the digest cache with a build whose command line lacks the option.
// Prints the outcome's final message and the count of digests taken from the cache
// to standard error.
//
//   cached_run [--quiet] [--force] [--cache-file FILE] TREE OUT
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/init.h>
#include <wx/thread.h>

#include "engine/model/FileEntries.h"
#include "engine/run/WorkerThread.h"

namespace
{
class Receiver : public WorkerReceiver, public wxEvtHandler
{
public:
    void SetWorkerProgress(wxString, int) override {}
    void SetWorkerOutcome(RunOutcome outcome) override { m_outcome = std::move(outcome); }
    bool IsCancelRequested() override { return false; }
    wxEvtHandler* GetWorkerEventHandler() override { return this; }
    const RunOutcome& Outcome() const { return m_outcome; }

private:
    RunOutcome m_outcome;
};
} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    SearchJob job;
    std::string paths[2];
    int given = 0;
    for (int k = 1; k < argc; ++k)
    {
        if (std::strcmp(argv[k], "--cache-file") == 0 && k + 1 < argc)
            job.digestCacheFile = FileNameFromBytes(argv[++k]);
        else if (argv[k][0] == '-' && argv[k][1] == '-')
            continue;  // --quiet and --force are what this program does anyway
        else if (given < 2)
            paths[given++] = argv[k];
    }
    if (given != 2)
    {
        std::fprintf(stderr, "usage: cached_run [--cache-file FILE] TREE OUT\n");
        return 2;
    }
    job.startFolder = FileNameFromBytes(paths[0]);
    job.outputFile = FileNameFromBytes(paths[1]);

    Receiver receiver;
    WorkerThread worker(&receiver, job);
    if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR)
        return 1;
    worker.Wait(wxTHREAD_WAIT_BLOCK);
    const RunOutcome& outcome = receiver.Outcome();
    std::fprintf(stderr, "%s\n", outcome.FinalMessage().utf8_string().c_str());
    if (outcome.digestsFromCache)
        std::fprintf(stderr, "digests from the cache: %llu\n", static_cast<unsigned long long>(*outcome.digestsFromCache));
    return outcome.kind == RunOutcome::Kind::Summary ? 0 : 1;
}
