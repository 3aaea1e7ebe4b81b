// SPDX-License-Identifier: MIT
// What twinlode-cli was asked to do: the search job and the command line's own
// switches, read from argv with GNU getopt so that options and operands behave as in
// the other tools of the system (--opt=value, --opt value, "--", abbreviations).
#pragma once

#include <wx/string.h>

#include "engine/job/SearchJob.h"
#include "engine/job/CleanUpJob.h"
#include "engine/job/RestoreJob.h"

struct CommandLine
{
    // The job as given (job.folders when several folders are given, or reference
    // folders); the operands are made absolute by the caller, who also sets
    // job.startFolder to the first folder searched.
    SearchJob job;
    bool defaultCache = false;  // --cache without --cache-file: the caller picks the path
    bool force = false;
    bool quiet = false;
    // --trash, --hardlink or --dedupe: a clean-up from a JSON result instead of a search.
    CleanUpJob cleanUp;
    // --restore: what a clean-up moved to the trash from a JSON result, put back.
    RestoreJob restore;
};

enum class Request
{
    Run,
    CleanUp,
    Restore,
    Help,
    Version,
    UsageError,  // `problem` says what is wrong, in one line
};

Request ParseCommandLine(int argc, char** argv, CommandLine& line, wxString& problem);

// The text of --help (help2man builds the manual page from it).
wxString HelpText();
