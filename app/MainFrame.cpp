// SPDX-License-Identifier: MIT
#include "app/MainFrame.h"

#include <wx/menu.h>
#include <wx/notifmsg.h>

#include "Common/zwxFileCommonDialogs.h"
#include "app/MainApp.h"
#include "app/MainFrameIds.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/Resources.h"

// Defined here, above the event table that uses them: a table is built during
// static initialisation, and only within one file is that order known.
const int ID_BROWSE_START = wxNewId();
const int ID_BROWSE_OUTPUT = wxNewId();
const int ID_FILESPEC = wxNewId();
const int ID_MESSAGE = wxNewId();
const int ID_REVIEW_LAST = wxNewId();
const int ID_SYSMENU_ABOUT = (wxNewId() + 16) / 16 * 16;

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_BUTTON(ID_BROWSE_START, MainFrame::OnBrowseStartFolder)
    EVT_BUTTON(ID_BROWSE_OUTPUT, MainFrame::OnBrowseOutputFile)
    EVT_BUTTON(wxID_OK, MainFrame::OnOK)
    EVT_BUTTON(wxID_CANCEL, MainFrame::OnQuit)
    EVT_MENU(ID_SYSMENU_ABOUT, MainFrame::OnAbout)
    EVT_CONTEXT_MENU(MainFrame::OnContextMenu)
    EVT_UPDATE_UI(wxID_OK, MainFrame::OnUpdateUI)
    EVT_UPDATE_UI(ID_FILESPEC, MainFrame::OnUpdateUI)
    EVT_CLOSE(MainFrame::OnClose)
    EVT_SHOW(MainFrame::OnShow)
    EVT_IDLE(MainFrame::OnIdle)
    EVT_MENU(ID_MESSAGE, MainFrame::OnMessage)
wxEND_EVENT_TABLE()

MainFrame::MainFrame() : m_session(this, &wxGetApp().m_busyCursor)
{
    // Review Last Search reads the groups from the run, whatever the result's format.
    m_job.keepGroups = true;
    if (!CreateFrame())
        return;
    SetIcons(Resources::ProgramIcons());
    SetTitle(wxGetApp().m_name);
    m_notification =
        std::make_unique<wxNotificationMessage>(wxGetApp().m_name, "message", this, wxICON_INFORMATION);
    m_lastStartFolder = zsFileCommon::DocumentsFolder();
    m_lastOutputFolder = m_lastStartFolder;
    LoadPreferences();
}

// A shown notification times out by itself; wxGTK asserts when one that was
// never shown is closed.
MainFrame::~MainFrame() = default;

void MainFrame::OnQuit(wxCommandEvent&) { Close(); }

void MainFrame::OnClose(wxCloseEvent& event)
{
    if (m_session.PutOffClose(event))
        return;
    SavePreferences();
    event.Skip();
}

void MainFrame::OnShow(wxShowEvent& event)
{
    if (event.IsShown())
    {
        Raise();
        Refresh();
    }
    event.Skip();
}

void MainFrame::OnAbout(wxCommandEvent&)
{
    const MainApp& app = wxGetApp();
    AboutDialog about(this, app.m_name, app.m_versionText, app.m_copyright, app.m_licence, app.m_aboutText1,
                      app.m_aboutText2);
    about.ShowModal();
}

void MainFrame::OnContextMenu(wxContextMenuEvent&)
{
    // GTK gives no access to the window menu: the About item lives here (and on F1).
    wxMenu menu;
    menu.Append(ID_SYSMENU_ABOUT, "&About " + wxGetApp().m_name + "...");
    PopupMenu(&menu);
}

void MainFrame::OnUpdateUI(wxUpdateUIEvent& event)
{
    TransferDataFromWindow();
    if (event.GetId() == wxID_OK)
        event.Enable(!m_job.startFolder.empty() && !m_job.outputFile.empty());
    else
        event.Enable(m_job.useFilespec);
}
