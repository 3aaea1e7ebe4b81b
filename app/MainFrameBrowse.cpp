// SPDX-License-Identifier: MIT
#include "app/MainFrame.h"

#include <wx/textctrl.h>

#include "Common/zwxFileCommon.h"
#include "Common/zwxFileCommonDialogs.h"

// Handles the two Browse buttons, each turning a chosen path into a field of the job, the text on
// screen and a remembered folder for the next chooser. A dialog that does not return wxID_OK
// leaves all three as they were.
void MainFrame::OnBrowseStartFolder(wxCommandEvent&)
{
    TransferDataFromWindow();
    // Opens at the folder the field shows, else at the one chosen last. A cancelled
    // chooser changes nothing: EXECUTE searches what the field shows.
    wxString folder =
        zsFileCommon::GetUsableFolder(m_job.startFolder.empty() ? m_lastStartFolder : m_job.startFolder);
    if (zsFileCommon::ChooseFolder(this, folder, "Choose Starting Folder...") != wxID_OK)
        return;
    // The field is read-only and has no validator, so job and text are set together by hand; the
    // job keeps the path itself, the field its display form.
    m_job.startFolder = folder;
    m_lastStartFolder = folder;
    m_startFolderText->SetValue(zsFileCommon::DisplayName(m_job.startFolder));
}

void MainFrame::OnBrowseOutputFile(wxCommandEvent&)
{
    TransferDataFromWindow();
    wxString path = m_job.outputFile;
    wxString extension = "csv";
    // The current output file's folder comes first, then the last one used; an empty result falls
    // back to the documents folder.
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
