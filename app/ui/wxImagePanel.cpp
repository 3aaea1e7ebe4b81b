// SPDX-License-Identifier: MIT
#include "app/ui/wxImagePanel.h"

#include <wx/dcclient.h>

// Paints one bitmap from the panel's top left corner, at its own size or scaled to fill the client
// area; the setters store their value and ask for a repaint, and OnPaint does the drawing.
wxIMPLEMENT_CLASS(wxImagePanel, wxPanel);

wxImagePanel::wxImagePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ImagePanel")
{
    Bind(wxEVT_PAINT, &wxImagePanel::OnPaint, this);
}

wxImagePanel::~wxImagePanel() = default;

void wxImagePanel::SetBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    Refresh();
}

void wxImagePanel::SetStretch(bool stretch)
{
    m_stretch = stretch;
    Refresh();
}

void wxImagePanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.Clear();
    if (!m_bitmap.IsOk())
        return;
    if (m_stretch)
    {
        const wxSize client = GetClientSize();
        // Each axis scales by itself, so proportions may change: 100x50 in a 300x100 client gives
        // 3.0 and 2.0.
        if (m_bitmap.GetWidth() > 0 && m_bitmap.GetHeight() > 0)
            dc.SetUserScale(double(client.x) / m_bitmap.GetWidth(),
                            double(client.y) / m_bitmap.GetHeight());
    }
    dc.DrawBitmap(m_bitmap, 0, 0, false);
    dc.SetUserScale(1.0, 1.0);
}
