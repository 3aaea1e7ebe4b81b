// SPDX-License-Identifier: MIT
#include "app/StartOptions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Common/AppTexts.h"

namespace
{
// Reads the command line in two steps. AnswerStartOptions looks through the raw arguments for help
// or version and prints the text; ReadStartArguments then fills a StartRequest from a list of
// arguments. Both return an exit status when the program is to end and an empty optional when it
// is to go on, and both take "--" as the end of the options. The help text names the options and
// the statuses that the code below tests and returns, so they have to change together.
const char kHelp[] =
    "Usage: twinlode [OPTION]... [REPORT.json]\n"
    "  or:  twinlode --new-search\n"
    "Find files with identical content, in a window: choose a start folder, the search\n"
    "options and an output file; Twinlode writes the groups of identical files to the\n"
    "output file and opens it. Its extension chooses the format: .csv, .json, .htm or\n"
    ".html, .pdf; any other extension gives a plain text list. A search never changes,\n"
    "moves or deletes a file it searches.\n"
    "\n"
    "With REPORT.json, a JSON result of Twinlode, it opens the review window on it\n"
    "alone: mark the copies to clear, then move them to the trash or replace them by\n"
    "hard links, each one checked again just before it is changed. After a search,\n"
    "File > Review Last Search opens the same window on the groups found.\n"
    "\n"
    "File > New Search (Ctrl+N), or --new-search alone, opens the search window:\n"
    "several folders, each searched for copies or a reference whose files are kept,\n"
    "the command line's filters, and the groups found straight in a review window.\n"
    "\n"
    "The command line, twinlode-cli, searches from a terminal, also with reference\n"
    "folders, filters and a digest cache, and cleans up from a JSON result.\n"
    "\n"
    "Options:\n"
    "      --new-search  open the search window alone\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "Any other option is left to the toolkit (GTK), such as --display=DISPLAY.\n"
    "\n"
    "Exit status:\n"
    "  0    the window was closed\n"
    "  1    REPORT.json could not be opened as a Twinlode JSON result\n"
    "  2    usage error (an unknown option, more than one report, a report with\n"
    "       --new-search)\n"
    "  255  the program could not start (no display, for one)\n";

bool Is(const char* argument, const char* shortForm, const char* longForm)
{
    return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

int Print(const wxString& text)
{
    // The UTF-8 buffer is a temporary that lives until fputs has returned.
    std::fputs(text.utf8_str(), stdout);
    // Flushed here so that a failed write of buffered text, to a full disk for one, still turns
    // into status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace

std::optional<int> AnswerStartOptions(int argc, char** argv)
{
    // Other arguments are passed over unjudged, so "--foo --help" prints the help; after "--" a
    // "--help" is an operand.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (Is(argv[i], "-h", "--help"))
            return Print(wxString(kHelp) + "\n" + AppTexts::LicenceNotice());
        if (Is(argv[i], "-V", "--version"))
            return Print(AppTexts::VersionNotice());
    }
    return std::nullopt;
}

std::optional<int> ReadStartArguments(const std::vector<std::string>& arguments, StartRequest& request)
{
    const auto usage = [](const std::string& what) {
        std::fprintf(stderr, "twinlode: %s\nTry 'twinlode --help' for more information.\n", what.c_str());
        return 2;
    };
    bool operandsOnly = false;
    int operands = 0;
    for (const std::string& argument : arguments)
    {
        // Only the first "--" is dropped; a second one is an operand.
        if (!operandsOnly && argument == "--")
        {
            operandsOnly = true;
            continue;
        }
        if (!operandsOnly && argument == "--new-search")
        {
            request.newSearch = true;
            continue;
        }
        // A lone "-" and an empty argument are not options: they go on to be counted as operands.
        if (!operandsOnly && argument.size() > 1 && argument[0] == '-')
            return usage("unknown option '" + argument + "'");
        if (++operands > 1)
            return usage("only one report can be opened: '" + argument + "'");
        request.report = argument;
    }
    // Checked after the loop, so the order of the two does not matter. The count is tested, not
    // the report's text, because an empty operand leaves that text empty.
    if (request.newSearch && operands > 0)
        return usage("--new-search opens no report: '" + request.report + "'");
    return std::nullopt;
}
