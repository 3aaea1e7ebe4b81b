// SPDX-License-Identifier: MIT
// "Show in Folder": the desktop's file manager opens the file's folder with the file
// selected, through its D-Bus interface (org.freedesktop.FileManager1.ShowItems, as
// GNOME Files, Dolphin, Nemo and Caja offer it); without one, the folder opens in the
// default application for folders.
#pragma once

#include <string>

// `path` is the file's path as bytes. False when neither way worked, which is logged.
bool ShowInFolder(const std::string& path);
