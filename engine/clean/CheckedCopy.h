// SPDX-License-Identifier: MIT
// The checks made on a copy and its kept file immediately before acting on the copy,
// and again after the act. Everything is decided through descriptors held from the
// checks to the proof, and both files are held under read leases, so that a name
// swapped or a write made in between is noticed rather than acted on.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/clean/CleanPlan.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/ReadLease.h"

// A file opened for a clean-up: its folder, its name there, the file itself, and how
// it stood when checked.
struct HeldFile
{
    FileDescriptor folder;
    std::string name;
    FileDescriptor file;
    ReadLease lease;  // given up before the file is closed
    struct stat st = {};
};

struct CheckedCopy
{
    HeldFile copy;
    HeldFile kept;
};

// Two blocks to compare files in, kept for a whole clean-up: fresh ones per copy cost
// more than the compare of a small file.
struct CompareBlocks
{
    std::vector<char> one = std::vector<char>(1 << 20);
    std::vector<char> two = std::vector<char>(1 << 20);
};

// The reasons to leave a copy alone that more than one step gives.
extern const char* const kChangedSinceReport;
extern const char* const kKeptChanged;
extern const char* const kKeptGone;
extern const char* const kBeingWritten;
extern const char* const kKeptBeingWritten;
// Not a reason: the clean-up was asked to stop while the copy was checked.
extern const char* const kStopRequested;

// Opens both files of `planned` (folders name by name, no link followed), locks the
// copy against another clean-up, takes read leases on both, and checks that each is
// the regular file of its key (the kept one but for its change time, which links to
// it move), that they are two files and that their bytes are equal. `stop` is polled
// per block. Empty when all holds; else the reason to leave the copy alone, or
// kStopRequested.
std::string CheckCopy(const PlannedCopy& planned, const std::function<bool()>& stop, CompareBlocks& blocks,
                      CheckedCopy& checked);

// Whether the name of `held` in its folder still leads to the file checked.
bool StillNamed(const HeldFile& held);

// The proof that the act lost nothing of the kept file: its name still leads to it, it
// has the size and modification time of `keptKey` and no writer came. Empty when it
// holds, else the reason.
std::string KeptStillWhole(const HeldFile& kept, const FileKey& keptKey);

// Why both files cannot be acted on now (a name moved, a writer came), or empty.
std::string StillAsChecked(const CheckedCopy& checked, const FileKey& keptKey);
