// SPDX-License-Identifier: MIT
// Fixture for the tests of the real main window: fresh HOME, settings folder and
// viewer record per test; the window's fields through the friend accessors.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/MainFrame.h"
#include "tests/support/TestFiles.h"

class MainFrameTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Created on first use, shown.
    MainFrame& Frame();
    bool FrameGone() const { return !m_frame; }

    wxString& StartFolder() { return Frame().m_job.startFolder; }
    wxString& OutputFile() { return Frame().m_job.outputFile; }
    wxString& LastStartFolder() { return Frame().m_lastStartFolder; }
    wxString& LastOutputFolder() { return Frame().m_lastOutputFolder; }
    PageOrientation& PdfOrientation() { return Frame().m_job.pdfOrientation; }
    bool UseFilespec() { return Frame().m_job.useFilespec; }
    wxGenericProgressDialog* ProgressDialog() { return Frame().m_progressDialog; }
    wxCriticalSection& ProgressTextLock() { return Frame().m_progressTextLock; }
    wxCriticalSection& ProgressPercentLock() { return Frame().m_progressPercentLock; }
    wxTimer& ProgressTimer() { return Frame().m_progressTimer; }
    bool InProgressUpdate() { return Frame().m_inProgressUpdate; }
    bool CancelRequested() { return Frame().IsCancelRequested(); }
    wxButton* ExecuteButton() { return Frame().m_executeButton; }
    wxButton* BrowseStartButton() { return Frame().m_browseStartButton; }
    wxButton* BrowseOutputButton() { return Frame().m_browseOutputButton; }
    wxTextCtrl* StartFolderText() { return Frame().m_startFolderText; }
    wxTextCtrl* OutputFileText() { return Frame().m_outputFileText; }
    wxCheckBox* FilespecCheck() { return Frame().m_filespecCheck; }
    wxTextCtrl* FilespecText() { return Frame().m_filespecText; }

    void UpdateUI();
    // Clicks an enabled button; a disabled one fails the test and gets no click.
    static void Click(wxWindow* button);
    // True once the run's dialog is gone and its final message has been handled.
    bool RunOver();
    bool PumpUntilRunOver();

    std::string Home() const { return m_dir / "home"; }
    std::string Documents() const { return m_dir / "home/Documents"; }
    // Names the documents folder in the desktop's user-dirs.dirs, and makes it.
    void ConfigureDocuments(bool create = true);
    std::string ConfigHome() const { return m_dir / "config"; }
    std::string SettingsFile() const { return ConfigHome() + "/Twinlode/Twinlode.conf"; }
    std::string OpenedRecord() const { return m_dir / "opened.txt"; }

    testfiles::TempDir m_dir;

private:
    wxWeakRef<MainFrame> m_frame;
};
