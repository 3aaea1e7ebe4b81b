// SPDX-License-Identifier: MIT
#include "app/MainFrame.h"

#include <wx/app.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "Common/zwxFileCommonDialogs.h"
#include "app/PreferencesFile.h"

namespace
{
// Reads a remembered folder (environment variables expanded); anything that is
// not an existing folder gives the documents folder.
wxString ReadFolder(wxFileConfig& config, const wxString& key, const wxString& current)
{
    const wxString folder = config.Read(key, current);
    return wxDirExists(folder) ? folder : zsFileCommon::DocumentsFolder();
}
} // namespace

bool MainFrame::LoadPreferences()
{
    wxFileConfig config = OpenPreferences(PreferencesFile());
    m_lastStartFolder = ReadFolder(config, "INIT/LAST_PATHIN", m_lastStartFolder);
    m_lastOutputFolder = ReadFolder(config, "INIT/LAST_PATHOUT", m_lastOutputFolder);
    return true;
}

void MainFrame::SavePreferences()
{
    const wxFileName file = PreferencesFile();
    wxFileConfig config = OpenPreferences(file);
    if (!file.IsOk())
    {
        DoNotify("Unable to save preferences. (E3)");
        return;
    }
    if (!file.DirExists())
    {
        wxLogNull quiet;  // E2 below is the one report
        // With the parents: $XDG_CONFIG_HOME may not exist yet on a new account.
        wxFileName::Mkdir(file.GetPath(), 0777, wxPATH_MKDIR_FULL);
    }
    if (!file.DirExists())
        DoNotify("Unable to save preferences. (E2)");
    else if (!config.Write("INIT/LAST_PATHIN", m_lastStartFolder))
        DoNotify("Unable to save preferences. (E1)");
    else
    {
        config.Write("INIT/LAST_PATHOUT", m_lastOutputFolder);
        config.Flush();
    }
}
