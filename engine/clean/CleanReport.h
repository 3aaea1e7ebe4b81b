// SPDX-License-Identifier: MIT
// A JSON result read back for a clean-up: its groups, each file with its exact path,
// role, key and other names. A report that cannot be trusted whole is refused whole.
#pragma once

#include <string>
#include <vector>

#include "engine/model/Problem.h"
#include "engine/model/ResultGroups.h"

// The groups of the JSON result at `path` (bytes); a problem, in one line, when it is
// not a regular file that can be read, or not a Twinlode JSON result with a complete
// key for every file, or when a group has fewer than two files or no digest, a path is
// listed twice, or a path is not absolute, made of plain names (no empty, "." or ".."
// name, no NUL) and below one of the report's start folders. The document is read as
// a stream, group by group, so memory holds the groups and not the document.
Trouble ReadCleanReport(const std::string& path, std::vector<ReportedGroup>& groups);
