#include "app/MainFrame.h"

#include <wx/textctrl.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"

void MainFrame::OnBrowseStartFolder(wxCommandEvent&)
{
    TransferDataFromWindow();
    if (m_startFolder.empty())
        m_startFolder = m_lastStartFolder.empty() ? zsFileCommon::DocumentsFolder() : m_lastStartFolder;
    // Kept even when the chooser is cancelled: EXECUTE then searches this folder.
    m_startFolder = zsFileCommon::GetUsableFolder(m_startFolder);
    if (zsFileCommon::ChooseFolder(this, m_startFolder, "Choose Starting Folder...") == wxID_OK)
        m_startFolderText->SetValue(zsFileCommon::DisplayName(m_startFolder));
}

void MainFrame::OnBrowseOutputFile(wxCommandEvent&)
{
    TransferDataFromWindow();
    wxString path = m_outputFile;
    wxString extension = "csv";
    wxString folder = path.empty() ? m_lastOutputFolder : zsFileCommon::GetFolder(path);
    if (folder.empty())
        folder = zsFileCommon::DocumentsFolder();
    folder = zsFileCommon::GetUsableFolder(folder);

    const wxString wildcard = "Comma Separated (*.csv)|*.csv|Plain Text (*.txt)|*.txt|"
                              "HTML Format (*.htm)|*.htm|PDF Format (*.pdf)|*.pdf||";
    if (zsFileCommon::ChooseOutputFile(this, wildcard, folder, path, extension, "Output File Name...") != wxID_OK)
        return;
    m_outputFile = path;
    m_lastOutputFolder = folder;
    m_outputFileText->SetValue(zsFileCommon::DisplayName(m_outputFile));
}
