// The checks made on a copy and its kept file immediately before acting on the copy.
// Everything is decided through descriptors held from the checks to the act, so that
// a name swapped in between is noticed rather than acted on.
#pragma once

#include <sys/stat.h>

#include <string>

#include "engine/clean/CleanPlan.h"
#include "engine/os/FileDescriptor.h"

// A file opened for a clean-up: its folder, its name there, the file itself, and how
// it stood when checked.
struct HeldFile
{
    FileDescriptor folder;
    std::string name;
    FileDescriptor file;
    struct stat st = {};
};

struct CheckedCopy
{
    HeldFile copy;
    HeldFile kept;
};

// Opens both files of `planned` (folders name by name, no link followed), and checks
// that each is the regular file of its key, that they are two files, and that their
// bytes are equal, and measures both again. Empty when all holds; else the reason
// to leave the copy alone.
std::string CheckCopy(const PlannedCopy& planned, CheckedCopy& checked);

// Whether the name of `held` in its folder still leads to the file checked.
bool StillNamed(const HeldFile& held);

// The reason given for a copy whose name no longer leads to the file checked.
extern const char* const kChangedSinceReport;
