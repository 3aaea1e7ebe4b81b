// SPDX-License-Identifier: MIT
// Times the search window in the real program's code on a display:
//   search  from Search until the run has ended (the progress dialog gone)
//   review  from the end of the run until the review window is on screen with its rows
//   again   Search Again in that review window, until its groups are shown
// Prints one line per figure; the whole process is what bench/alternate times against
// twinlode-cli over the same folders.
//   search_speed [--cache] [--again] FOLDER...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"
#include "app/RunSession.h"
#include "app/review/ReviewFrame.h"
#include "app/search/SearchFrame.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

template <class Done>
void YieldUntil(Done done)
{
    // A short sleep between passes, as the event loop waits for events: a loop that
    // spins would take a core from the search it times.
    while (!done())
    {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
}
} // namespace

int main(int argc, char** argv)
{
    bool cache = false;
    bool again = false;
    std::vector<wxString> folders;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--cache") == 0)
            cache = true;
        else if (std::strcmp(argv[i], "--again") == 0)
            again = true;
        else
            folders.push_back(argv[i]);
    }
    if (folders.empty())
    {
        std::fprintf(stderr, "usage: search_speed [--cache] [--again] FOLDER...\n");
        return 2;
    }
    int wxArgc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(wxArgc, argv))
        return 1;
    wxTheApp->SetAppName("Twinlode");
    zsFileCommon::UseByteExactFileNames();
    // The progress dialog yields to the active loop, as in the program.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);

    auto* search = new SearchFrame(nullptr);
    SearchSettings settings;
    settings.digestCache = cache;
    search->ShowSettings(settings);
    if (!search->AddFolders(folders))
        return 1;
    search->Show();
    YieldUntil([search] { return search->IsShownOnScreen(); });

    auto start = Clock::now();
    if (!search->StartSearch())
        return 1;
    YieldUntil([search] { return !search->Session().IsRunning(); });
    std::printf("search %.3f s\n", Seconds(start));
    start = Clock::now();
    ReviewFrame* review = search->LastReview();
    if (!review)
        return 1;
    YieldUntil([review] { return review->IsShownOnScreen(); });
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    std::printf("review on screen %.3f s (%zu groups, %zu files)\n", Seconds(start),
                review->Model().Selection().GroupCount(), review->Model().Selection().FileCount());
    if (again)
    {
        start = Clock::now();
        review->SearchAgain();
        YieldUntil([review] { return !review->Session()->IsRunning(); });
        std::printf("search again %.3f s\n", Seconds(start));
    }
    review->Destroy();
    search->Destroy();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
