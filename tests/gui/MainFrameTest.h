// SPDX-License-Identifier: MIT
// Fixture for the tests of the real main window: fresh HOME, settings folder and
// viewer record per test; its controls found by id, beside them, and the search
// job's fields through the friend accessors.
#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/MainFrame.h"
#include "app/MainFrameIds.h"
#include "tests/gui/RunSessionProbe.h"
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
    // As the session hands a search's end over.
    void EndRun(RunOutcome outcome) { Frame().EndRun(std::move(outcome)); }

    wxButton* ExecuteButton() { return Control<wxButton>(wxID_OK); }
    wxButton* BrowseStartButton() { return Control<wxButton>(ID_BROWSE_START); }
    wxButton* BrowseOutputButton() { return Control<wxButton>(ID_BROWSE_OUTPUT); }
    // Each path is shown beside its Browse button, the filespec beside its check box.
    wxTextCtrl* StartFolderText() { return wxDynamicCast(BrowseStartButton()->GetNextSibling(), wxTextCtrl); }
    wxTextCtrl* OutputFileText() { return wxDynamicCast(BrowseOutputButton()->GetNextSibling(), wxTextCtrl); }
    wxTextCtrl* FilespecText() { return Control<wxTextCtrl>(ID_FILESPEC); }
    wxCheckBox* FilespecCheck() { return wxDynamicCast(FilespecText()->GetPrevSibling(), wxCheckBox); }

    // A test's hold on the search: while it lives, the worker waits at its next report.
    wxCriticalSectionLocker HoldWorker()
    {
        return wxCriticalSectionLocker(RunSessionProbe::ProgressLock(Frame().Session()));
    }

    void UpdateUI();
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
    // Each control the fixture names exists once in the window.
    template <class T>
    T* Control(int id)
    {
        return wxDynamicCast(Frame().FindWindow(id), T);
    }

    wxWeakRef<MainFrame> m_frame;
};
