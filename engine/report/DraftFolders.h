// SPDX-License-Identifier: MIT
// Private folders beside a result, which hold its draft where the file system cannot
// keep it as an unnamed file (see StagedFile). Each is named ".twinlode-" and six
// letters or digits, as mkdtemp makes them, and its writer holds a lock on it for as
// long as it lives: a folder whose lock another process can take belongs to a writer
// that is gone (killed before it could clean up), and the next run into that folder
// removes it.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kDraftFolderPrefix = ".twinlode-";

bool IsDraftFolderName(std::string_view name);

// Removes from the folder open as `folder` (for reading) the private folders whose
// writer is gone: folders of this user with a name of the pattern, whose lock can be
// taken, and that hold nothing but one regular file (the draft) or nothing at all.
// Anything else found there is left as it is.
void RemoveStaleDraftFolders(int folder);
