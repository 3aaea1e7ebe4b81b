// SPDX-License-Identifier: MIT
#include "Common/zwxFileCommonDialogs.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

#include "Common/zwxFileCommon.h"

namespace zsFileCommon
{
wxString DocumentsFolder()
{
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    return wxDirExists(documents) ? documents : wxFileName::GetHomeDir();
}

wxString AppDocumentsFolder()
{
    const wxString documents = DocumentsFolder();
    const wxString own = documents + wxFILE_SEP_PATH + wxTheApp->GetAppName();
    return wxDirExists(own) ? own : documents;
}

int OverwritePrompt(wxWindow* parent, wxString path)
{
    wxString message = "File already exists";
    message += path.empty() ? wxString("!") : ":\n\n" + DisplayName(path, NameForm::Visible);
    message += "\n\nDo you want to Overwrite the file?\n";

    wxMessageDialog dialog(parent, message, "Warning", wxYES_NO | wxYES_DEFAULT | wxICON_EXCLAMATION);
    // The program icon is the main window's; shared code does not reach into the
    // program's resources.
    if (auto* top = wxDynamicCast(wxGetTopLevelParent(parent), wxTopLevelWindow))
        dialog.SetIcons(top->GetIcons());
    return dialog.ShowModal();
}

namespace
{
// GTK's save dialog keeps a name typed without an extension as it is: the
// selected filter's extension ("*.htm" gives htm) is added here.
wxString WithFilterExtension(const wxString& path, const wxString& wildcard, int filterIndex)
{
    if (path.empty() || !GetExtension(path).empty())
        return path;
    wxArrayString descriptions;
    wxArrayString filters;
    if (filterIndex < 0 || filterIndex >= int(wxParseCommonDialogsFilter(wildcard, descriptions, filters)))
        return path;
    const wxString pattern = filters[filterIndex].BeforeFirst(';');
    if (!pattern.StartsWith("*.") || pattern.find_first_of("*?", 2) != wxString::npos)
        return path;
    return path + pattern.Mid(1);
}
} // namespace

int ChooseOutputFile(wxWindow* parent, wxString wildcard, wxString& folder, wxString& path, wxString& extension,
                     wxString title)
{
    const wxString defaultName = path.empty() ? wxString() : GetFullName(path);
    if (title.empty())
        title = "Select Output File Name...";

    wxFileDialog dialog(parent, title, GetUsableFolder(folder), defaultName, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.SetFilterIndex(0);
    const int answer = dialog.ShowModal();
    if (answer != wxID_OK)
        return answer;

    path = WithFilterExtension(dialog.GetPath(), wildcard, dialog.GetFilterIndex());
    extension = GetExtension(path).Lower();
    // GetDirectory() is the folder the dialog shows, not the one of a typed full path.
    folder = GetFolder(path);
    if (path.empty() || !CanWriteFile(wxFileName(path)))
        return wxID_CANCEL;
    return wxID_OK;
}

int ChooseFolder(wxWindow* parent, wxString& folder, wxString title)
{
    const wxString start = wxDirExists(folder) ? folder : AppDocumentsFolder();
    wxDirDialog dialog(parent, title, start, wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
    const int answer = dialog.ShowModal();
    if (answer == wxID_OK)
        folder = dialog.GetPath();
    return answer;
}

wxString GetUsableFolder(wxString folder)
{
    wxString result = folder;
    wxFileName name;
    name.AssignDir(folder);
    bool found = name.DirExists();
    while (!result.empty() && !found && name.GetDirCount() > 0)
    {
        name.RemoveLastDir();
        result = name.GetPath(wxPATH_GET_VOLUME);
        found = name.DirExists();
    }
    // Without drive letters, "not absolute" stands in for "no volume", and the
    // file-system root for a drive root: neither is offered.
    if (result.empty() || !found || !name.IsAbsolute() || result == wxString(wxFILE_SEP_PATH))
        return AppDocumentsFolder();
    return result;
}
} // namespace zsFileCommon
