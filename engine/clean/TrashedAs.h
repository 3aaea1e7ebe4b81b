// SPDX-License-Identifier: MIT
// Where a clean-up put one name of a file in the trash: all that putting it back
// needs, kept by the face that asked for the clean-up (an undo) or found again from a
// report.
#pragma once

#include <string>

#include "engine/model/FileKey.h"

struct TrashedAs
{
    std::string path;   // the name it had (bytes, absolute)
    std::string trash;  // the trash folder, which holds files/ and info/
    std::string name;   // its name in files/; its information file is this name and .trashinfo
    // The file moved. Its change time is not compared: the rename moved it.
    FileKey key;
};
