// SPDX-License-Identifier: MIT
// Where the freedesktop.org Trash layout puts the desktop's trash folders, and
// what it names their parts: the one place that knows the layout, for the search that
// recognises a trash (TrashFolders) and the clean-up that finds and makes one.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace TrashLayout
{
// The home trash's name in the data home ($XDG_DATA_HOME, else $HOME/.local/share).
inline constexpr std::string_view kHomeName = "Trash";
// At the top folder of a file system: the shared trash, holding a folder per user id.
inline constexpr std::string_view kSharedName = ".Trash";
// In each trash: the files, and an information file per file (its name and this suffix).
inline constexpr std::string_view kFiles = "files";
inline constexpr std::string_view kInfo = "info";
inline constexpr std::string_view kInfoSuffix = ".trashinfo";

// Where the home trash is, by the environment; empty when neither XDG_DATA_HOME nor
// HOME is an absolute path.
std::string HomeTrash();
// The user's own trash at the top folder of a file system, when there is no shared one.
std::string OwnTopFolderName(uid_t uid);
// .Trash or .Trash-<digits>: the names of a trash at the top folder of a file system.
bool IsTopFolderName(std::string_view name);
} // namespace TrashLayout
