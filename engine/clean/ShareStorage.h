// SPDX-License-Identifier: MIT
// Sharing the storage of a copy with the file kept (FIDEDUPERANGE): the kernel locks
// both files, compares their bytes and shares the extents only where they are equal.
// The copy stays a file of its own (its inode, owner, mode and times), and a later write
// to either copies on write; nothing is renamed, linked or removed, so there is nothing
// to undo.
#pragma once

#include "engine/clean/CheckedCopy.h"

// Why the copy cannot share the kept file's storage, if it cannot: it must be on the
// kept file's file system and mount, which must be able to share (asked of the kernel
// without changing anything), and not already share all its extents with it (a Problem
// of kind AlreadyShared).
Trouble SharingRefused(const CheckedCopy& checked);

// Shares the checked copy's storage with the kept file's, range by range in pieces the
// file systems accept, checking the kernel's word on each; a range that differs leaves
// the rest of the copy alone ("changed since the search", with what was shared before
// it). Then proves that both names still lead to the files checked and that the copy
// kept its inode, owner, mode and times. A writer that came meanwhile is no fault: what
// it writes is copied on write, into its own file.
Trouble ShareStorage(const CheckedCopy& checked, const FileKey& keptKey);
