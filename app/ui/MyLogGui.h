// SPDX-License-Identifier: MIT
// The GUI log target: a single error gets a box whose Copy button puts the
// message on the clipboard; a single warning or notice gets a plain OK box;
// informational records go to stderr, never into a box.
#pragma once

#include <wx/log.h>

class MyLogGui : public wxLogGui
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title,
                                int style) override;
};
