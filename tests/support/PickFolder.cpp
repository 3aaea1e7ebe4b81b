// SPDX-License-Identifier: MIT
#include "tests/support/PickFolder.h"

#include <gtk/gtk.h>

#include <wx/dirdlg.h>
#include <wx/evtloop.h>

void PickFolder(wxDirDialog& dialog, const wxString& folder)
{
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.GetHandle());
    gtk_file_chooser_set_current_folder(chooser, folder.utf8_str());
    // The chooser takes a folder in only once it has loaded it.
    const auto shown = [&] {
        gchar* current = gtk_file_chooser_get_current_folder(chooser);
        const bool same = current && wxString::FromUTF8(current) == folder;
        g_free(current);
        return same;
    };
    for (int i = 0; i < 1000 && !shown(); ++i)
        wxEventLoopBase::GetActive()->Yield(true);
    dialog.GTKOnAccept();
}
