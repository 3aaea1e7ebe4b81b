// SPDX-License-Identifier: MIT
// The review's check boxes: a file's mark, and a group's (none, some or all of its
// files that may go). The toolkit's three-state renderer, drawn greyed where the model
// says the box cannot be changed (a reference file, a file in a trash), as a check
// box the user cannot click looks on this desktop.
#pragma once

#include <wx/dataview.h>

class MarkRenderer : public wxDataViewCheckIconTextRenderer
{
public:
    bool Render(wxRect cell, wxDC* dc, int state) override;
};
