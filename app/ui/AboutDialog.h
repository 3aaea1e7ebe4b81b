// SPDX-License-Identifier: MIT
// The About box: title, build, icon, maker's logo and texts over a blue gradient.
// In start-up mode it has no OK button, is centred and closes itself after a second.
#pragma once

#include <memory>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

class TransparentStaticText;
class wxImagePanel;

class AboutDialog : public wxDialog
{
public:
    AboutDialog(wxWindow* parent, wxString name, wxString versionTitle, wxString copyright,
                wxString licence, wxString buildSuffix, wxString extraLine);

    bool m_startupMode;

private:
    void CreateLayout();
    TransparentStaticText* AddText(const wxString& label, long align, const wxColour& colour,
                                   int points, wxFontWeight weight);
    void OnInitDialog(wxInitDialogEvent& event);
    void OnTimer(wxTimerEvent& event);

    TransparentStaticText* m_titleText = nullptr;
    TransparentStaticText* m_buildText = nullptr;
    TransparentStaticText* m_copyrightText = nullptr;
    TransparentStaticText* m_licenceText = nullptr;
    wxImagePanel* m_backPanel = nullptr;
    std::unique_ptr<wxTimer> m_timer; // deleted once it has fired
    wxButton* m_okButton = nullptr;
    wxString m_buildLine;
    wxString m_versionTitle;
    wxString m_copyright;
    wxString m_licence;
    wxString m_extraLine;

    wxDECLARE_EVENT_TABLE();
};
