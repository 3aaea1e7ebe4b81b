// SPDX-License-Identifier: MIT
// The desktop program's command line: the options it answers on the terminal before
// the toolkit starts (they work without a display, which a terminal or help2man at
// build time may lack), and the one operand, a report to review.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Prints the help or the version when the arguments ask for one and returns the exit
// status; otherwise returns nothing.
std::optional<int> AnswerStartOptions(int argc, char** argv);

// What the program is to open first.
struct StartRequest
{
    std::string report;      // bytes; a report to review alone
    bool newSearch = false;  // the search window alone
};

// What is left once the toolkit has taken its own options (--display=..., for one):
// --new-search, or at most one operand, the report to review. Anything else is a usage
// error, said on stderr, with the exit status 2.
std::optional<int> ReadStartArguments(const std::vector<std::string>& arguments, StartRequest& request);
