// SPDX-License-Identifier: MIT
// What a folder or a file lets an act do, asked without changing anything, so that a
// dry run meets what the real run will meet (and the real run learns it before it
// makes a trash folder it could not use): a read-only mount, a folder the user may not
// write, an append-only or immutable folder or file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/Problem.h"

// Why names cannot be added to and removed from the open folder `folder`, if they
// cannot, in the words of the act that would fail there (`what`: "cannot link").
Trouble FolderRefusesNames(int folder, const std::string& what);

// Whether the open file or folder `fd` is append-only or immutable (where the file
// system has these flags at all).
bool AppendOnlyOrImmutable(int fd);
bool Immutable(int fd);

// Whether the open file `fd`, with `links` names, can take one more on its file system.
bool TakesAnotherLink(int fd, std::uint64_t links);
