// SPDX-License-Identifier: MIT
// After the last grouping step: which bytes of each copy already lie where the bytes of
// the file its group keeps lie (a reflink copy, a snapshot, an earlier deduplication),
// so that the totals do not count them as reclaimable.
#pragma once

#include "engine/model/FileEntries.h"

// Keeps (FileEntries::KeepSharedBytes) the bytes each copy of a group shares with the
// group's first file, the one it keeps (its first reference, the references listed
// first). Only groups whose kept file lies where the file system can share storage are
// looked at (asked once per folder that holds a kept file, so a search on a file
// system that cannot share opens no file here), and only copies on the kept file's
// device. Where the run kept the files' keys, a file that is no longer the one it
// measured shares nothing.
void KeepSharedWithKept(FileEntries& groups);
