// SPDX-License-Identifier: MIT
// The zsFileCommon functions that show dialogs: the overwrite question and the
// two choosers behind the Browse buttons. GUI thread only.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace zsFileCommon
{
// The user's documents folder; the home folder when the desktop has none.
wxString DocumentsFolder();
// DocumentsFolder(), or its sub-folder named after the application when that exists.
wxString AppDocumentsFolder();

// Asks before an existing output file is replaced: wxID_YES or wxID_NO.
int OverwritePrompt(wxWindow* parent, wxString path);

// Save dialog over `folder`/`path`. wxID_OK only for a writable choice; the
// references are updated as soon as the dialog answers OK, so act on them only then.
// A name without an extension gets the selected filter's; `folder` becomes the
// chosen file's folder.
int ChooseOutputFile(wxWindow* parent, wxString wildcard, wxString& folder, wxString& path, wxString& extension,
                     wxString title);
// Folder dialog; `folder` is updated on wxID_OK. Returns the dialog's answer.
int ChooseFolder(wxWindow* parent, wxString& folder, wxString title);
// An existing folder to open a chooser in: `folder` itself, its nearest existing
// ancestor, or AppDocumentsFolder() instead of a file-system root.
wxString GetUsableFolder(wxString folder);
} // namespace zsFileCommon
