#include "app/MainFrame.h"

#include <wx/textctrl.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"

void MainFrame::OnBrowseStartFolder(wxCommandEvent&)
{
    TransferDataFromWindow();
    if (m_job.startFolder.empty())
        m_job.startFolder = m_lastStartFolder.empty() ? zsFileCommon::DocumentsFolder() : m_lastStartFolder;
    // Kept even when the chooser is cancelled: EXECUTE then searches this folder.
    m_job.startFolder = zsFileCommon::GetUsableFolder(m_job.startFolder);
    if (zsFileCommon::ChooseFolder(this, m_job.startFolder, "Choose Starting Folder...") == wxID_OK)
        m_startFolderText->SetValue(zsFileCommon::DisplayName(m_job.startFolder));
}

void MainFrame::OnBrowseOutputFile(wxCommandEvent&)
{
    TransferDataFromWindow();
    wxString path = m_job.outputFile;
    wxString extension = "csv";
    wxString folder = path.empty() ? m_lastOutputFolder : zsFileCommon::GetFolder(path);
    if (folder.empty())
        folder = zsFileCommon::DocumentsFolder();
    folder = zsFileCommon::GetUsableFolder(folder);

    const wxString wildcard = "Comma Separated (*.csv)|*.csv|Plain Text (*.txt)|*.txt|"
                              "HTML Format (*.htm)|*.htm|PDF Format (*.pdf)|*.pdf|JSON (*.json)|*.json||";
    if (zsFileCommon::ChooseOutputFile(this, wildcard, folder, path, extension, "Output File Name...") != wxID_OK)
        return;
    m_job.outputFile = path;
    m_lastOutputFolder = folder;
    m_outputFileText->SetValue(zsFileCommon::DisplayName(m_job.outputFile));
}
