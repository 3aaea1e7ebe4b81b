// SPDX-License-Identifier: MIT
// The application object: identity texts, the busy cursor, start-up with the About box.
#pragma once

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/string.h>

#include <optional>
#include <string>

#include "app/StartOptions.h"

class MainApp : public wxApp
{
public:
    MainApp();

    bool OnInit() override;
    int OnRun() override;
    wxAppTraits* CreateTraits() override;

    // Read by the windows through wxGetApp(); fixed at construction.
    const wxString m_name;
    const wxString m_vendor;
    const wxString m_versionText;
    const wxString m_copyright;
    const wxString m_licence;
    const wxString m_aboutText1;
    const wxString m_aboutText2;
    wxCursor m_busyCursor;  // set by OnInit

protected:
    // What OnInit does before it creates the main window: file-name conversion,
    // names, settings layout, busy cursor.
    void SetUp();

private:
    // Reads the program's own arguments; false with m_exitCode set when it must end.
    bool ReadArguments(StartRequest& request);
    std::optional<int> m_exitCode;  // the program ends at once, with this status
};

wxDECLARE_APP(MainApp);
