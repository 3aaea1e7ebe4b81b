// SPDX-License-Identifier: MIT
#include "app/review/MarkRenderer.h"

#include <wx/renderer.h>

// Draws the cell as a native check box alone, centred in it: the value's checked state, the cell's
// enabled state and the pointer being over it become the renderer's flags. The icon and text the
// value can carry are not drawn.
bool MarkRenderer::Render(wxRect cell, wxDC* dc, int state)
{
    wxVariant value;
    GetValue(value);
    wxDataViewCheckIconText mark;
    mark << value;
    int flags = 0;
    if (mark.GetCheckedState() == wxCHK_CHECKED)
        flags |= wxCONTROL_CHECKED;
    else if (mark.GetCheckedState() == wxCHK_UNDETERMINED)
        flags |= wxCONTROL_UNDETERMINED;
    if (!GetEnabled())
        flags |= wxCONTROL_DISABLED;
    if (state & wxDATAVIEW_CELL_PRELIT)
        flags |= wxCONTROL_CURRENT;
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(GetView());
    wxRect box(cell.GetPosition(), size);
    box = box.CentreIn(cell);
    wxRendererNative::Get().DrawCheckBox(GetView(), *dc, box, flags);
    return true;
}
