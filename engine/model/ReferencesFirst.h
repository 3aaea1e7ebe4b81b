// SPDX-License-Identifier: MIT
// The groups of a run that searched reference folders: a reference file is a copy to
// keep, so a group shows its references first, and a group of references alone has
// nothing to clear up.
#pragma once

#include "engine/model/FileEntries.h"

// In each group (a run of equal digests), the reference files first, then the others,
// each part in the order it had; groups made only of reference files go.
void PutReferencesFirst(FileEntries& groups);
