// SPDX-License-Identifier: MIT
#include "app/ui/TransparentStaticText.h"

#include <wx/dcclient.h>

wxIMPLEMENT_DYNAMIC_CLASS(TransparentStaticText, wxStaticText);

wxBEGIN_EVENT_TABLE(TransparentStaticText, wxStaticText)
    EVT_PAINT(TransparentStaticText::OnPaint)
wxEND_EVENT_TABLE()

TransparentStaticText::TransparentStaticText() = default;

TransparentStaticText::TransparentStaticText(wxWindow* parent, wxWindowID id,
                                             const wxString& label, const wxPoint& pos,
                                             const wxSize& size, long style,
                                             const wxString& name)
    : wxStaticText(parent, id, label, pos, size, style, name)
{
}

// Ports that paint static text themselves send this; wxGTK's label is a
// windowless GTK widget that already draws only its glyphs over the parent.
void TransparentStaticText::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxSize size = dc.GetSize();
    dc.DrawLabel(GetLabel(), wxNullBitmap, wxRect(0, 0, size.x, size.y),
                 GetWindowStyleFlag() & wxALIGN_MASK);
}
