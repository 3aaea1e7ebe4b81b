// SPDX-License-Identifier: MIT
#include "app/ui/MyLogGui.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/msgout.h>
#include <wx/msgdlg.h>  // also declares wxGenericMessageDialog

#include "app/ui/Resources.h"

namespace
{
void CopyToClipboard(const wxString& text)
{
    wxClipboardLocker clipboard;
    if (!clipboard)
        return; // a busy clipboard means the copy is skipped
    wxTheClipboard->SetData(new wxTextDataObject(text));
}
} // namespace

void MyLogGui::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    // Side notes, such as a notification the desktop could not show: nothing
    // modal may stand in front of the user for them.
    if (level == wxLOG_Info)
    {
        wxMessageOutputStderr().Output(message);
        return;
    }
    wxLogGui::DoLogRecord(level, message, info);
}

void MyLogGui::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (style & wxICON_ERROR)
    {
        // OK answers as Copy; Cancel, the default, is labelled OK. GTK's native box
        // leaves the error icon out; the toolkit's own box draws it.
        wxGenericMessageDialog dialog(parent, message, title, style | wxOK | wxCANCEL | wxCANCEL_DEFAULT);
        dialog.SetIcon(Resources::ProgramIcon());
        dialog.SetOKCancelLabels(wxID_COPY, wxID_OK);
        if (dialog.ShowModal() == wxID_OK)
            CopyToClipboard(message);
    }
    else
    {
        wxMessageDialog dialog(parent, message, title, style | wxOK);
        dialog.SetIcon(Resources::ProgramIcon());
        dialog.ShowModal();
    }
}
