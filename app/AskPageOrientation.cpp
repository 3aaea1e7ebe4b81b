// SPDX-License-Identifier: MIT
#include "app/AskPageOrientation.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

// Shows a modal Yes/No question with relabelled buttons: Yes gives Portrait, every other result
// Landscape. `parent` lends its icons and must not be null.
PageOrientation AskPageOrientation(wxTopLevelWindow* parent)
{
    wxMessageDialog question(parent, "Choose PDF page format:", "Please confirm", wxYES_NO | wxICON_WARNING);
    question.SetIcons(parent->GetIcons());
    question.SetYesNoLabels(_("Portrait"), _("Landscape"));
    return question.ShowModal() == wxID_YES ? PageOrientation::Portrait : PageOrientation::Landscape;
}
