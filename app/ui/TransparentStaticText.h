// SPDX-License-Identifier: MIT
// A static text that paints only its letters, so the parent's background shows through.
#pragma once

#include <wx/stattext.h>

class TransparentStaticText : public wxStaticText
{
public:
    TransparentStaticText();
    TransparentStaticText(wxWindow* parent, wxWindowID id, const wxString& label,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = 0,
                          const wxString& name = wxStaticTextNameStr);

    virtual void OnPaint(wxPaintEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(TransparentStaticText);
    wxDECLARE_EVENT_TABLE();
};
