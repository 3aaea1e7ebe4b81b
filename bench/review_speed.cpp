// SPDX-License-Identifier: MIT
// Times the review window on a report, in the real program's code on a display:
//   open   reading the report until the window is on screen with its rows
//   scroll the last group brought into view
//   rules  each rule of the Mark menu over every group, until the tree is drawn again
// and the peak memory of the process. Prints one line per figure.
//   review_speed REPORT.json
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "Common/zwxFileCommon.h"
#include "app/review/OpenReport.h"
#include "app/review/ReviewFrame.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: review_speed REPORT.json\n");
        return 2;
    }
    const std::string report = argv[1];
    int wxArgc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(wxArgc, argv))
        return 1;
    wxTheApp->SetAppName("Twinlode");
    zsFileCommon::UseByteExactFileNames();
    const long baseKiB = PeakKiB();

    auto start = Clock::now();
    ReviewFrame* frame = OpenReportForReview(nullptr, report);
    if (!frame)
        return 1;
    while (!frame->IsShownOnScreen())
        wxTheApp->Yield(true);
    Settle();
    std::printf("open %.3f s\n", Seconds(start));

    start = Clock::now();
    const auto& shown = frame->Model().ShownGroups();
    frame->View()->EnsureVisible(frame->Model().GroupItem(shown.back()));
    Settle();
    std::printf("scroll to the last group %.3f s\n", Seconds(start));

    const std::pair<const char*, std::function<void()>> rules[] = {
        {"all but the first", [frame] { frame->MarkAllBut(KeepRule::First); }},
        {"all but the newest", [frame] { frame->MarkAllBut(KeepRule::Newest); }},
        {"all but the shortest path", [frame] { frame->MarkAllBut(KeepRule::ShortestPath); }},
        {"invert", [frame] { frame->InvertMarks(); }},
        {"clear", [frame] { frame->ClearMarks(); }},
    };
    for (const auto& [name, rule] : rules)
    {
        start = Clock::now();
        rule();
        Settle();
        std::printf("rule %s %.3f s\n", name, Seconds(start));
    }

    std::ifstream file(report, std::ios::binary | std::ios::ate);
    const double reportMiB = static_cast<double>(file.tellg()) / (1 << 20);
    std::printf("report %.1f MiB, groups %zu, files %zu\n", reportMiB, frame->Model().Selection().GroupCount(),
                frame->Model().Selection().FileCount());
    std::printf("peak memory %.1f MiB (%.1f MiB before the report), %.2f x the report\n", PeakKiB() / 1024.0,
                baseKiB / 1024.0, PeakKiB() / 1024.0 / reportMiB);
    frame->Destroy();
    Settle();
    wxEntryCleanup();
    return 0;
}
