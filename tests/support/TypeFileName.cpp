// SPDX-License-Identifier: MIT
#include "tests/support/TypeFileName.h"

#include <gtk/gtk.h>

#include <wx/filedlg.h>

void TypeFileName(wxFileDialog& dialog, const wxString& typed)
{
    // The temporary UTF-8 buffer lives until the end of this full expression.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog.GetHandle()), typed.utf8_str());
}
