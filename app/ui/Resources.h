// SPDX-License-Identifier: MIT
// The program's icons and bitmaps, compiled into the binary.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

namespace Resources
{
// "programicon", 16x16.
wxIcon ProgramIcon();
// The program icon in 16 and 32 pixels, for window managers that pick a size.
wxIconBundle ProgramIcons();
// "programicon", "programiconbmp", "aboutback" or "makerlogo"; an invalid bitmap for other names.
wxBitmap Bitmap(const wxString& name);
} // namespace Resources
