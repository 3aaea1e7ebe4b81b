// SPDX-License-Identifier: MIT
// The main window's menu bar: a new search in a window of its own, reviewing the last
// search's groups or a saved JSON result, quitting, and the About box, where GTK
// programs keep it.
#include "app/MainFrame.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "Common/FileNameBytes.h"
#include "app/MainApp.h"
#include "app/MainFrameIds.h"
#include "app/review/OpenReport.h"
#include "app/review/ReviewFrame.h"
#include "app/search/SearchFrame.h"

void MainFrame::CreateMenuBar()
{
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New Search...\tCtrl+N",
                 "Search several folders, with reference folders and filters, and review the groups found");
    file->AppendSeparator();
    file->Append(ID_REVIEW_LAST, "&Review Last Search", "Review the groups of identical files the last search found");
    file->Append(wxID_OPEN, "&Open Report...\tCtrl+O", "Review the groups of a Twinlode JSON result");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    auto* help = new wxMenu;
    help->Append(ID_SYSMENU_ABOUT, "&About " + wxGetApp().m_name + "...");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { (new SearchFrame(this))->Show(); }, wxID_NEW);
    Bind(wxEVT_MENU, &MainFrame::OnReviewLastSearch, this, ID_REVIEW_LAST);
    Bind(wxEVT_MENU, &MainFrame::OnOpenReport, this, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_lastResult.has_value()); }, ID_REVIEW_LAST);
}

void MainFrame::OnReviewLastSearch(wxCommandEvent&)
{
    if (!m_lastResult)
        return;
    auto* review = new ReviewFrame(this, "Last search", *m_lastResult);
    review->Show();
}

void MainFrame::OnOpenReport(wxCommandEvent&)
{
    ChooseReportForReview(this, m_lastOutputFolder);
}
