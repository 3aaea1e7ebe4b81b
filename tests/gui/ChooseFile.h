// Answers the program's save dialog as a user who picked `path`. The GTK chooser
// reports a name only once its folder has loaded, so the test waits for that.
#pragma once

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

class ChooseFile : public wxExpectModalBase<wxFileDialog>
{
public:
    explicit ChooseFile(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(m_path);
        for (int i = 0; i < 1000 && dialog->GetPath() != m_path; ++i)
            wxEventLoopBase::GetActive()->Yield(true);
        return wxID_OK;
    }

private:
    wxString m_path;
};
