// SPDX-License-Identifier: MIT
// Putting back, at the name it had, a file that a clean-up moved to the trash. It is
// done only when, checked through descriptors at that moment, the file's information
// file is Twinlode's and written for that name and that file, the file in the trash is
// still the one moved (device, inode, size, modification time), the folder it came from
// is there on the trash's file system and mount, and the name is free. The rename never
// replaces a file; afterwards the name must lead to the file moved, and only then is
// the information file removed. A file that cannot go back stays in the trash, with a
// problem that says why.
#pragma once

#include "engine/clean/TrashedAs.h"
#include "engine/model/Problem.h"

// Every check that Restore makes, nothing changed: why `trashed` cannot go back now,
// if it cannot.
Trouble CheckRestore(const TrashedAs& trashed);

// Puts `trashed` back at its name and proves it; why not, if it stays in the trash.
Trouble Restore(const TrashedAs& trashed);
