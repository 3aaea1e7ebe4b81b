// SPDX-License-Identifier: MIT
// Runs the engine once as `twinlode-cli --quiet --force [--cache-file FILE] TREE OUT`
// does, for timing the digest cache with a build whose command line lacks the option.
// Prints the outcome's headline, what the run logged and the count of digests taken
// from the cache to standard error.
//
//   cached_run [--quiet] [--force] [--cache-file FILE] TREE OUT
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "Common/FileNameBytes.h"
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

    Observer observer;
    const std::optional<RunOutcome> run = RunToEnd(job, observer);
    if (!run)
        return 1;
    const RunOutcome& outcome = *run;
    std::fprintf(stderr, "%s\n", outcome.Headline().utf8_string().c_str());
    for (const RunOutcome::Message& message : outcome.logged)
        std::fprintf(stderr, "%s\n", message.text.utf8_string().c_str());
    if (outcome.digestsFromCache)
        std::fprintf(stderr, "digests from the cache: %llu\n", static_cast<unsigned long long>(*outcome.digestsFromCache));
    return outcome.kind == RunOutcome::Kind::Summary ? 0 : 1;
}
