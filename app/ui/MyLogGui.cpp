#include "app/ui/MyLogGui.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/msgdlg.h>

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

void MyLogGui::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (style & wxICON_ERROR)
    {
        // OK answers as Copy; Cancel, the default, is labelled OK.
        wxMessageDialog dialog(parent, message, title, style | wxOK | wxCANCEL | wxCANCEL_DEFAULT);
        // wxGTK's native box shows no window icon of its own; other ports use this one.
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
