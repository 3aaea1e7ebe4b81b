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

#include "engine/model/Problem.h"
#include "engine/model/ReportedFile.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/ReadLease.h"

// A file opened for a clean-up: its folder, its name there, the file itself, and how
// it stood when checked.
struct HeldFile
{
    std::string path;  // absolute, as the report lists it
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

// Opens `copy` and `kept` (folders name by name, no link followed), locks the copy
// against another clean-up, takes read leases on both, and checks that each is the
// regular file of its key (the kept one but for its change time, which links to it
// move), that they are two files and that their bytes are equal. `stop` is polled per
// block: a stop asked for gives a Stopped problem.
Trouble CheckCopy(const ReportedFile& copy, const ReportedFile& kept, const std::function<bool()>& stop,
                  CompareBlocks& blocks, CheckedCopy& checked);

// Why both files cannot be acted on now (a name moved, a writer came), if they cannot.
Trouble StillAsChecked(const CheckedCopy& checked, const FileKey& keptKey);

// Why the names of the copy and the kept file no longer lead to the files checked, if
// they do not; whatever writers did meanwhile.
Trouble NamesStillLead(const CheckedCopy& checked);

// The proof after an act: the name `name` in the open folder `folder`, where the act
// put the copy's old name, leads to the copy checked; nobody opened either file to
// write meanwhile; and the kept file is whole under its path, walked again from the
// root: its folder, held since the check, may have been moved into a trash since.
// With `keptWriters` Wait, a writer that opened the kept file meanwhile fails nothing:
// it waits for the lease, and then writes where the name it opened leads.
enum class KeptWriters { Fail, Wait };
Trouble ActProven(const CheckedCopy& checked, int folder, const std::string& name, const FileKey& keptKey,
                  KeptWriters keptWriters = KeptWriters::Fail);
