// SPDX-License-Identifier: MIT
#include "app/StartOptions.h"

#include <cstdio>
#include <cstring>

#include "Common/AppTexts.h"

namespace
{
const char kHelp[] =
    "Usage: twinlode [OPTION]...\n"
    "Find files with identical content, in a window: choose a start folder, the search\n"
    "options and an output file; Twinlode writes the groups of identical files to the\n"
    "output file and opens it. Its extension chooses the format: .csv, .json, .htm or\n"
    ".html, .pdf; any other extension gives a plain text list. Twinlode never changes,\n"
    "moves or deletes a file it searches.\n"
    "\n"
    "The command line, twinlode-cli, searches from a terminal, also with reference\n"
    "folders, filters and a digest cache, and cleans up from a JSON result.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "Any other option is left to the toolkit (GTK), such as --display=DISPLAY.\n"
    "\n"
    "Exit status:\n"
    "  0    the window was closed\n"
    "  255  the program could not start (no display, for one)\n";

bool Is(const char* argument, const char* shortForm, const char* longForm)
{
    return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

int Print(const wxString& text)
{
    std::fputs(text.utf8_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace

std::optional<int> AnswerStartOptions(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (Is(argv[i], "-h", "--help"))
            return Print(wxString(kHelp) + "\n" + AppTexts::LicenceNotice());
        if (Is(argv[i], "-V", "--version"))
            return Print(AppTexts::VersionNotice());
    }
    return std::nullopt;
}
