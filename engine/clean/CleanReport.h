// A JSON result read back for a clean-up: its groups, each file with its exact path,
// role and key. A report that cannot be trusted whole is refused whole.
#pragma once

#include <string>
#include <vector>

#include "engine/model/FileKey.h"

struct ReportedFile
{
    std::string path;  // bytes
    bool reference = false;
    FileKey key;
};

struct ReportedGroup
{
    std::vector<ReportedFile> files;  // in the order listed
};

// The groups of the JSON result at `path` (bytes); false with `why`, one line, when it
// cannot be read or is not a Twinlode JSON result with a complete key for every file,
// or when a group has fewer than two files or no digest, or a path is listed twice.
bool ReadCleanReport(const std::string& path, std::vector<ReportedGroup>& groups, std::string& why);
