// SPDX-License-Identifier: MIT
#include "tests/support/RealDialogs.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/toplevel.h>

namespace
{
// Idle passes a dialog stays up: enough for a handler queued from one idle
// event to run in the next pass.
constexpr int kIdlePasses = 10;

bool SameImage(const wxBitmap& a, const wxBitmap& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    return std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
}

void Inspect(wxWindow* window, const wxBitmap& errorArt, RealDialogs::Shown& seen)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* bitmap = wxDynamicCast(child, wxStaticBitmap))
            seen.errorIconShown = seen.errorIconShown || (bitmap->IsShown() && SameImage(bitmap->GetBitmap(), errorArt));
        if (auto* button = wxDynamicCast(child, wxButton))
        {
            seen.buttons.emplace_back(button->GetId(), wxStripMenuCodes(button->GetLabel()));
            if (auto* tlw = wxDynamicCast(wxGetTopLevelParent(button), wxTopLevelWindow))
                if (tlw->GetDefaultItem() == button)
                    seen.defaultButton = button->GetId();
        }
        Inspect(child, errorArt, seen);
    }
}
} // namespace

RealDialogs::RealDialogs(std::function<void(const Shown&)> onShown) : m_onShown(std::move(onShown))
{
    Register();
    wxTheApp->Bind(wxEVT_IDLE, &RealDialogs::OnIdle, this);
}

RealDialogs::~RealDialogs()
{
    wxTheApp->Unbind(wxEVT_IDLE, &RealDialogs::OnIdle, this);
    Unregister();
}

int RealDialogs::Enter(wxDialog* dialog)
{
    // The generic message box passes the hook once itself and once more as a wxDialog.
    if (dialog == m_open)
    {
        ++m_depth;
        return wxID_NONE;
    }
    Shown seen;
    seen.title = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
    {
        seen.title = box->GetTitle();
        seen.message = box->GetMessage();
        seen.style = box->GetMessageDialogStyle();
    }
    if (m_onShown)
        m_onShown(seen);
    m_shown.push_back(seen);
    m_open = dialog;
    m_depth = 1;
    m_closing = false;
    m_idlePasses = 0;
    wxWakeUpIdle();
    return wxID_NONE;
}

void RealDialogs::Exit(wxDialog* dialog)
{
    if (dialog == m_open && --m_depth == 0)
        m_open = nullptr;
}

void RealDialogs::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_open || m_closing)
        return;
    if (++m_idlePasses < kIdlePasses)
    {
        event.RequestMore();
        return;
    }
    Close();
}

void RealDialogs::Close()
{
    // m_open stays set until Exit(): the dialog counts as open until ShowModal returns.
    wxDialog* dialog = m_open;
    m_closing = true;
    if (dialog->IsModal())
    {
        Inspect(dialog, wxArtProvider::GetMessageBoxIcon(wxICON_ERROR), m_shown.back());
        dialog->EndModal(m_answer);
        return;
    }
    // wxGTK's native message box: a GtkMessageDialog inside gtk_dialog_run(),
    // with no toolkit windows of its own.
    const GtkResponseType response = m_answer == wxID_YES ? GTK_RESPONSE_YES
                                     : m_answer == wxID_NO ? GTK_RESPONSE_NO
                                     : m_answer == wxID_OK ? GTK_RESPONSE_OK
                                                           : GTK_RESPONSE_CANCEL;
    gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), response);
}
