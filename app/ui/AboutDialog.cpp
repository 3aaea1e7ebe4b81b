// SPDX-License-Identifier: MIT
#include "app/ui/AboutDialog.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "Common/AppTexts.h"
#include "app/ui/Resources.h"
#include "app/ui/TransparentStaticText.h"
#include "app/ui/wxImagePanel.h"

namespace
{
// Reserved before any window exists; the event table below reads it at static
// initialisation, after this definition.
const wxWindowID ID_ABOUT_TIMER = wxNewId();

// These parts are joined in the constructor into the build line. A 64-bit x86 build gives "
// Build: Linux-unicode-x64" followed by the caller's suffix; an architecture not listed below adds
// nothing.
const wxString kPlatform = "Linux";
const wxString kCharset = "-unicode";
#if defined(__x86_64__)
const wxString kArchitecture = "-x64";
#elif defined(__aarch64__)
const wxString kArchitecture = "-arm64";
#elif defined(__i386__)
const wxString kArchitecture = "-x86";
#else
const wxString kArchitecture = "";
#endif

const wxColour kTitleColour(255, 255, 0);
const wxColour kBuildColour(200, 200, 0);
const wxColour kMakerColour(0, 128, 255);
const wxColour kLicenceColour(0, 187, 85);
} // namespace

// Timer events are matched by id, so the timer made in the constructor must carry ID_ABOUT_TIMER
// for OnTimer to be called.
wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_INIT_DIALOG(AboutDialog::OnInitDialog)
    EVT_TIMER(ID_ABOUT_TIMER, AboutDialog::OnTimer)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent, wxString name, wxString versionTitle,
                         wxString copyright, wxString licence, wxString buildSuffix,
                         wxString extraLine)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_startupMode(false),
      m_buildLine("  Build: " + kPlatform + kCharset + kArchitecture + buildSuffix),
      m_versionTitle(versionTitle),
      m_copyright(copyright),
      m_licence(licence),
      m_extraLine(extraLine)
{
    // Runs in the body, after the initialiser list, because the layout reads the text members set
    // there.
    CreateLayout();
    SetIcons(Resources::ProgramIcons());
    SetTitle("About " + name + "...");
    m_timer = std::make_unique<wxTimer>(this, ID_ABOUT_TIMER);
}

// Makes a label as a child of the back panel, so m_backPanel must exist before the first call. The
// label is returned without being placed; the caller adds it to a sizer. `align` is merged into
// the window style, and 0 leaves the default alignment.
TransparentStaticText* AboutDialog::AddText(const wxString& label, long align,
                                            const wxColour& colour, int points,
                                            wxFontWeight weight)
{
    auto* text = new TransparentStaticText(m_backPanel, wxID_ANY, label, wxDefaultPosition,
                                           wxDefaultSize, wxTRANSPARENT_WINDOW | align,
                                           "staticText");
    text->SetForegroundColour(colour);
    // An empty face name gives the swiss family's default sans face.
    text->SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false,
                         wxEmptyString, wxFONTENCODING_DEFAULT));
    return text;
}

// The dialog holds just the back panel, which carries the picture, and the other controls are the
// panel's children so that they lie on top of it. Two sizers result: `outer` for the dialog and
// `rows` for the panel.
void AboutDialog::CreateLayout()
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    m_backPanel = new wxImagePanel(this);
    m_backPanel->SetBitmap(Resources::Bitmap("aboutback"));
    m_backPanel->SetStretch(true);
    outer->Add(m_backPanel, 1, wxEXPAND | wxALL, 0);

    auto* rows = new wxBoxSizer(wxVERTICAL);
    // Two columns filled in the order of adding: icon and title in the first row, logo and maker
    // lines in the second. Adding a cell in between would shift those after it.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);

    auto* icon = new wxStaticBitmap(m_backPanel, wxID_ANY, Resources::Bitmap("programiconbmp"),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    // The minimum size keeps the cell's space even if the bitmap is smaller.
    icon->SetMinSize(wxSize(32, 32));
    grid->Add(icon, 0, wxALL | wxALIGN_CENTER, 15);

    auto* titleBox = new wxBoxSizer(wxVERTICAL);
    m_titleText = AddText(m_versionTitle, 0, kTitleColour, 10, wxFONTWEIGHT_BOLD);
    titleBox->Add(m_titleText, 0, wxTOP, 5);
    m_buildText = AddText(m_buildLine, 0, kBuildColour, 6, wxFONTWEIGHT_NORMAL);
    titleBox->Add(m_buildText, 0, wxTOP, 4);
    grid->Add(titleBox, 0, wxALL, 10);

    auto* logo = new wxStaticBitmap(m_backPanel, wxID_ANY, Resources::Bitmap("makerlogo"),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    logo->SetMinSize(wxSize(60, 62));
    grid->Add(logo, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 20);

    auto* makerBox = new wxBoxSizer(wxVERTICAL);
    makerBox->Add(AddText(AppTexts::ByLine(), 0, kMakerColour, 8, wxFONTWEIGHT_NORMAL), 0,
                  wxBOTTOM, 5);
    makerBox->Add(AddText(AppTexts::WebAddress(), 0, kMakerColour, 8, wxFONTWEIGHT_NORMAL), 0,
                  wxBOTTOM, 5);
    m_copyrightText = AddText(m_copyright, 0, kMakerColour, 8, wxFONTWEIGHT_NORMAL);
    makerBox->Add(m_copyrightText, 0, wxBOTTOM, 0);
    grid->Add(makerBox, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 15);

    rows->Add(grid, 0, wxTOP | wxRIGHT | wxALIGN_CENTER, 10);

    // An empty extra line gets no row at all, so it leaves no gap above the licence.
    if (!m_extraLine.empty())
        rows->Add(AddText(m_extraLine, wxALIGN_CENTRE, kMakerColour, 8, wxFONTWEIGHT_NORMAL), 1,
                  wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    m_licenceText = AddText(m_licence, wxALIGN_CENTRE, kLicenceColour, 8, wxFONTWEIGHT_NORMAL);
    rows->Add(m_licenceText, 1, wxEXPAND | wxALL, 10);

    auto* buttons = new wxStdDialogButtonSizer();
    // The empty label makes wxWidgets use its stock text for wxID_OK.
    m_okButton = new wxButton(m_backPanel, wxID_OK, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button");
    buttons->AddButton(m_okButton);
    // Buttons added to this sizer are laid out only by Realize, in the platform's order.
    buttons->Realize();
    rows->Add(buttons, 1, wxALL | wxALIGN_CENTER, 10);

    m_backPanel->SetSizer(rows);
    m_backPanel->Layout();
    // Sizes are settled from the inside out: the panel is fitted to its rows first, then the
    // dialog to the panel. Fitting the dialog earlier would measure a panel without its contents.
    rows->Fit(m_backPanel);
    SetSizer(outer);
    Layout();
    outer->Fit(this);
}

// In startup mode the dialog serves as a splash: no OK button, centred on the screen, and closed
// by the timer after 1000 ms. The constructor sets the mode to false, so by default this block is
// passed over and the dialog waits for the user. Skip lets the base class do its own
// initialisation.
void AboutDialog::OnInitDialog(wxInitDialogEvent& event)
{
    if (m_startupMode)
    {
        m_okButton->Hide();
        CentreOnScreen(wxBOTH);
        m_timer->StartOnce(1000);
    }
    event.Skip();
}

void AboutDialog::OnTimer(wxTimerEvent& event)
{
    m_timer->Stop();
    m_timer.reset();
    // Ends the dialog with the same result as a press of OK. EndModal is meant for a dialog shown
    // with ShowModal, so startup mode has to be shown that way.
    EndModal(wxID_OK);
    event.Skip();
}
