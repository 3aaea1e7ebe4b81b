// The desktop's trash, in the freedesktop.org layout that file managers share: the
// home trash for files on its file system, else the trash at the top folder of the
// file's own file system. A file is only ever renamed into a trash on its own file
// system: never copied across, never deleted.
#pragma once

#include <string>

#include "engine/clean/CheckedCopy.h"

// Whether `copy` (checked, at the absolute `path`) has a trash on its file system:
// empty when it has, else the reason to leave it alone. Creates nothing.
std::string TrashFor(const HeldFile& copy, const std::string& path);

// Moves `copy` into the trash of its file system: the information file first, written
// and flushed, then the file renamed into the trash without replacing anything, if its
// name still leads to the file checked. Empty when moved; else the reason, and
// nothing of it is left in the trash.
std::string MoveToTrash(const HeldFile& copy, const std::string& path);

// `path` escaped as the information file's Path= holds it.
std::string TrashInfoPath(const std::string& path);
