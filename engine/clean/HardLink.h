// SPDX-License-Identifier: MIT
// Replacing a copy by a hard link to the file kept.
#pragma once

#include <string>

#include "engine/clean/CheckedCopy.h"

// Why the copy may not become a link to the kept file, if it may not: it must be in a
// folder that lets names be added and removed, on one file system and one mount, with
// the same owner, group and mode, and the kept file must take another name.
Trouble HardLinkRefused(const CheckedCopy& checked);

// Where the copy's name already leads to the kept file because a clean-up was killed
// between its exchange and the removal of the temporary name, that name still holds
// the copy's old file: it is checked as a copy of the kept file (CheckCopy, with `stop`
// and `blocks`) and, unless `dryRun`, removed, which finishes the act. False when there
// is no such name; else true, with `problem` why it stays.
bool FinishInterruptedLink(const ReportedFile& copy, const ReportedFile& kept, bool dryRun,
                           const std::function<bool()>& stop, CompareBlocks& blocks, Trouble& problem);

// Links the kept file (the one checked, through its descriptor) to a temporary name in
// the copy's folder and exchanges that name with the copy's in one step; then proves
// that the name taken off is the copy checked, that no writer came to either file and
// that the kept file is whole (`keptKey`), and only then removes the temporary name.
// When the proof fails the names are exchanged back. The copy is never unlinked before
// its replacement stands.
Trouble ReplaceByHardLink(const CheckedCopy& checked, const FileKey& keptKey);
