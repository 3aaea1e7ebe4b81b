// SPDX-License-Identifier: MIT
// The information file that the freedesktop.org trash keeps beside each file in it,
// as a clean-up writes it and as a restore reads it back.
//
// Twinlode's own carries one more key in its [Trash Info] group, X-Twinlode-File=
// DEVICE:INODE, the file it moved there. File managers read Path= and DeletionDate=
// only: the trash layout tells them to ignore every other line, and GLib's key file
// reader, which gvfs (and so `gio trash --restore`) reads it with, passes over keys it
// is not asked for. So the desktop restores such a file as any other, while a restore
// of Twinlode's tells its own information files from a file manager's and knows which
// file each one is for.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/model/FileId.h"

struct TrashInfo
{
    // Path=, unescaped: absolute, or relative to the folder that holds the trash.
    std::string path;
    // X-Twinlode-File=: the file Twinlode moved; none in another program's file.
    std::optional<FileId> moved;
};

// `path` escaped as the information file's Path= holds it.
std::string TrashInfoPath(const std::string& path);

// The whole text of Twinlode's information file for `moved`: `pathLine` ("Path=" and
// the escaped path), the deletion date (now, local time) and the file moved.
std::string TrashInfoText(const std::string& pathLine, FileId moved);

// `text` read back; none when it is not an information file: its first line is not
// [Trash Info], or that group has no Path= that unescapes. The first of a key counts.
std::optional<TrashInfo> ParseTrashInfo(std::string_view text);

// The information file of the entry `entry` in the open info/ folder `infoFolder`,
// opened without following a link, measured into `st` and read back when it is a
// regular file of the user's own, of a sane size; none when it is not, or not an
// information file.
std::optional<TrashInfo> ReadTrashInfo(int infoFolder, const std::string& entry, struct stat& st);

// Whether the information of a file in the trash folder `trash` names the absolute
// `path`: Path= is `path`, or the part of it below the top folder that holds the trash.
bool NamesPath(const TrashInfo& info, std::string_view trash, std::string_view path);
