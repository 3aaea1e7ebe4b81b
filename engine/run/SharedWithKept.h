// SPDX-License-Identifier: MIT
// After the last grouping step: which bytes of each copy already lie where the bytes of
// the file its group keeps lie (a reflink copy, a snapshot, an earlier deduplication),
// so that the totals do not count them as reclaimable.
#pragma once

#include "engine/model/FileEntries.h"

// Keeps (FileEntries::KeepSharedBytes) the bytes each copy of a group shares with the
// group's first file, the one it keeps (its first reference, the references listed
// first). Only files on the kept file's device are looked at, and only where that
// device's file system can share storage: asked once per device, so a search on a file
// system that cannot share opens no file here. A file that is no longer the one the
// search measured shares nothing.
void KeepSharedWithKept(FileEntries& groups);
