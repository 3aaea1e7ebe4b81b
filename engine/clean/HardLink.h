// Replacing a copy by a hard link to the file kept.
#pragma once

#include <string>

#include "engine/clean/CheckedCopy.h"

// Whether the copy may become a link to the kept file: on one file system, with the
// same owner, group and mode. Empty when it may; else the reason.
std::string HardLinkAllowed(const CheckedCopy& checked);

// Links the kept file (the one checked, through its descriptor) to a new name in the
// copy's folder and renames that over the copy, if the copy's name still leads to the
// copy checked. The copy is never unlinked first: on any failure the new name is
// removed and the copy is as it was. Empty when replaced; else the reason.
std::string ReplaceByHardLink(const CheckedCopy& checked);
