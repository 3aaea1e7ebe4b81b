// SPDX-License-Identifier: MIT
// Opening a folder name by name below an open folder, never following a link.
#pragma once

#include <string>
#include <string_view>

#include "engine/os/FileDescriptor.h"

// Opens the folder at `relative` (names joined by '/') below the open folder `top` one
// name at a time, never following a link: holds two handles at most, whatever the
// depth or length of the path. The last folder is opened to read, the others as paths.
FileDescriptor OpenBelow(int top, std::string_view relative);

// The folder that holds the absolute path `path`, opened name by name from the root as
// OpenBelow opens it, to read (so that its flags can be asked); `name` is set to the
// path's last name.
FileDescriptor OpenFolderOf(std::string_view path, std::string& name);
