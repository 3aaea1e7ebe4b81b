// The GUI log target: a single error gets a box whose Copy button puts the
// message on the clipboard; a single warning or notice gets a plain OK box.
#pragma once

#include <wx/log.h>

class MyLogGui : public wxLogGui
{
private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title,
                                int style) override;
};
