// SPDX-License-Identifier: MIT
// Identifiers of the main window's own controls and events, reserved once
// per process with wxNewId before any window exists.
#pragma once

extern const int ID_BROWSE_START;
extern const int ID_BROWSE_OUTPUT;
extern const int ID_FILESPEC;
extern const int ID_MESSAGE;
extern const int ID_REVIEW_LAST;
// A multiple of 16 above a reserved id: the rule for window-menu commands.
extern const int ID_SYSMENU_ABOUT;
