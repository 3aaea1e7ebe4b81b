// SPDX-License-Identifier: MIT
// The desktop's trash, in the freedesktop.org layout that file managers share: the
// home trash for files on its file system, else the trash at the top folder of the
// file's own file system. A file is only ever renamed into a trash on its own file
// system and mount: never copied across, never deleted.
#pragma once

#include <string>

#include "engine/clean/CheckedCopy.h"
#include "engine/clean/TrashedAs.h"

// The trash a copy goes to, opened; or, where it is still to be made, where.
struct TrashFolder
{
    std::string folder;      // holds files/ and info/
    std::string pathsBelow;  // the top folder that Path= lines are relative to; empty: absolute
    FileDescriptor files, info;
    std::string toBeMade;    // the first folder a dry run found missing; empty: it all exists
};

// Finds the trash for a file on `device` in the folder `folder` (an absolute path, open
// as `folderFd`), on that file system and mount, and opens it; with `make`, the folders
// of a missing trash are made (mode 0700, every missing level of the home trash), else
// only said in toBeMade. A problem when there is none to use.
Trouble FindTrash(int folderFd, const std::string& folder, dev_t device, bool make, TrashFolder& trash);

// Why the folders of `trash` that exist would not take the copy's name and its
// information file, if they would not.
Trouble TrashRefusesNames(const TrashFolder& trash);

// Moves the checked copy into `trash`: the information file first (Twinlode's, see
// TrashInfo), written and flushed, then the file renamed into the trash without
// replacing anything. Then proves that the name in the trash is the copy checked, that
// no writer came to either file and that the kept file is whole under its name
// (`keptKey`), and says in `moved` where it went; else moves the file back to its name
// and removes the information file.
Trouble MoveToTrash(const CheckedCopy& checked, const std::string& path, const FileKey& keptKey,
                    const TrashFolder& trash, TrashedAs& moved);
