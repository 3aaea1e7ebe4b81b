// SPDX-License-Identifier: MIT
// What one restore from a report does: the JSON result whose files a clean-up moved to
// the trash, and whether it only says what it would put back.
#pragma once

#include <string>

struct RestoreJob
{
    std::string report;  // bytes of the JSON result's path
    bool dryRun = false;  // every check made, nothing changed
};
