// SPDX-License-Identifier: MIT
// Puts text into a GTK save dialog's name field as typing would: unlike
// wxFileDialog::SetFilename it takes a whole path and leaves the folder shown.
#pragma once

#include <wx/string.h>

class wxFileDialog;

void TypeFileName(wxFileDialog& dialog, const wxString& typed);
