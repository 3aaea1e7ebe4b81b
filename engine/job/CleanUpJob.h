// SPDX-License-Identifier: MIT
// What one clean-up does: the JSON result it acts from, and how. A face fills one and
// hands it to CleanUp whole, as it does a SearchJob to a run.
#pragma once

#include <string>

#include "engine/model/KeepRule.h"

struct CleanUpJob
{
    enum class Action { Trash, HardLink, Dedupe };  // Dedupe: share the kept file's storage
    std::string report;  // bytes of the JSON result's path
    Action action = Action::Trash;
    bool dryRun = false;  // every check made, nothing changed
    KeepRule keep = KeepRule::Reference;  // which file a group without a reference keeps
};
