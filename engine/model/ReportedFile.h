// SPDX-License-Identifier: MIT
// A file of a group as a result lists it: its exact path, its role and the key it was
// last measured by. The clean-up reads these back from a JSON result; the keep rules
// choose among them.
#pragma once

#include <string>
#include <vector>

#include "engine/model/FileKey.h"

struct ReportedFile
{
    std::string path;  // bytes
    bool reference = false;
    FileKey key;
    // The file's other paths (hard links) in the searched folders, as listed.
    std::vector<std::string> otherNames;
};
