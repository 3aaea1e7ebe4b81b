// SPDX-License-Identifier: MIT
// A panel that paints a bitmap, stretched to its client size if asked.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class wxImagePanel : public wxPanel
{
public:
    explicit wxImagePanel(wxWindow* parent);
    ~wxImagePanel() override;

    void SetBitmap(const wxBitmap& bitmap);
    void SetStretch(bool stretch);

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_bitmap;
    bool m_stretch = false;

    wxDECLARE_CLASS(wxImagePanel);
};
