// SPDX-License-Identifier: MIT
// The options the desktop program answers on the terminal, before the toolkit starts:
// they work without a display, which a terminal (or help2man at build time) may lack.
#pragma once

#include <optional>

// Prints the help or the version when the arguments ask for one and returns the exit
// status; otherwise returns nothing and leaves every argument to the toolkit.
std::optional<int> AnswerStartOptions(int argc, char** argv);
