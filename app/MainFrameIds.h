// SPDX-License-Identifier: MIT
// Identifiers of the main window's own controls, timer and events, reserved once
// per process with wxNewId before any window exists.
#pragma once

extern const int ID_BROWSE_START;
extern const int ID_BROWSE_OUTPUT;
extern const int ID_FILESPEC;
extern const int ID_PROGRESS_TIMER;
extern const int ID_MESSAGE;
// The end of a run, queued to the window on the worker thread.
extern const int ID_WORKER_EVENT;
// A multiple of 16 above a reserved id: the rule for window-menu commands.
extern const int ID_SYSMENU_ABOUT;
