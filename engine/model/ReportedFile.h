// SPDX-License-Identifier: MIT
// A file of a group as a result lists it: its exact path, its role and the key it was
// last measured by. The clean-up reads these back from a JSON result; the keep rules
// choose among them.
#pragma once

#include <cstdint>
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
    // The bytes it already shares with the file its group kept when the search ran
    // (the same places on the device): freeing it would not free them.
    std::uint64_t sharedBytes = 0;
};
