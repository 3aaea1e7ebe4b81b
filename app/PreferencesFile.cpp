// SPDX-License-Identifier: MIT
#include "app/PreferencesFile.h"

#include <wx/app.h>
#include <wx/convauto.h>
#include <wx/stdpaths.h>

// Locates and opens the preferences file. The path is built from the application name and the XDG
// layout, so MainApp::SetUp has to run first.
wxFileName PreferencesFile()
{
    const wxString app = wxTheApp->GetAppName();
    return wxFileName(wxStandardPaths::Get().GetUserConfigDir() + wxFILE_SEP_PATH + app, app + ".conf");
}

wxFileConfig OpenPreferences(const wxFileName& file)
{
    return wxFileConfig(wxTheApp->GetAppName(), wxTheApp->GetVendorName(), file.GetFullPath(), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
}
