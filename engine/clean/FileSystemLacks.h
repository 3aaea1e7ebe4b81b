// SPDX-License-Identifier: MIT
// The one line a clean-up gives where a file system lacks what an act needs, in place
// of the system's bare error ("Invalid argument"): what it cannot do, its name, and
// that nothing was done.
#pragma once

#include <string>

#include "engine/model/Problem.h"

// "this file system cannot ABILITY (NAME); nothing was DONE", for the file system of
// the file or folder open as `fd`.
Problem FileSystemLacks(int fd, const std::string& ability, const std::string& done);

// Whether `error`, from a call that the file system answers, says that it lacks the
// call or one of its flags rather than that this file may not.
bool LacksTheCall(int error);

// The file system of the copy open as `fd`, where a read lease cannot see every writer
// (FUSE, network file systems): no act there is proven against them.
Trouble WritersUnseen(int fd, const std::string& done);
