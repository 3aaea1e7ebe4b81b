// SPDX-License-Identifier: MIT
// Answers a GTK folder chooser as a user would who goes to `folder` and presses Select:
// the chooser shows it, and the dialog takes its answer from the chooser.
#pragma once

#include <wx/string.h>

class wxDirDialog;

void PickFolder(wxDirDialog& dialog, const wxString& folder);
