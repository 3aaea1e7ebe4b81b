// SPDX-License-Identifier: MIT
#include "app/MainFrame.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "app/MainApp.h"
#include "app/MainFrameIds.h"

// Builds the main window in two steps, frame first and then its contents, and binds the option
// controls straight to the fields of `m_job`. From then on TransferDataFromWindow and
// TransferDataToWindow carry the options both ways, while the two path fields are filled by the
// Browse handlers. A false return means there is no window and no control pointer has been set, so
// the caller must not go on to use them.
bool MainFrame::CreateFrame()
{
    // Fixed size: no resize border, no maximise box.
    const long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN;
    if (!Create(nullptr, wxID_ANY, wxGetApp().m_name, wxDefaultPosition, wxDefaultSize, style, "frame"))
        return false;
    // The bound fields sit in the panel's group boxes, not directly in the frame.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    // Before the controls: the window is sized to hold them below its menu bar.
    CreateMenuBar();
    // Ends by transferring the job to the controls, so the recursive validation style has to be
    // set by now.
    CreateControls();
    AddAboutCommand();
    return true;
}

void MainFrame::AddAboutCommand()
{
    // Stands in for the window-menu item, which GTK does not let a program extend;
    // the right-click menu (OnContextMenu) carries the item itself.
    wxAcceleratorEntry about(wxACCEL_NORMAL, WXK_F1, ID_SYSMENU_ABOUT);
    // The table copies the entry, so a local is enough. F1 arrives as a menu command with this id
    // and reaches OnAbout through the event table.
    SetAcceleratorTable(wxAcceleratorTable(1, &about));
}

void MainFrame::CreateControls()
{
    // At least 500 pixels wide; -1 leaves the other limits unset.
    SetSizeHints(500, -1, -1, -1);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(column, 0, wxALL | wxEXPAND, 10);

    // Only the box's label is bold: a font set on a GTK frame would reach the
    // controls inside it too.
    auto makeGroup = [this](int orient, const wxString& label) {
        auto* title = new wxStaticText(m_panel, wxID_ANY, label);
        title->SetFont(title->GetFont().Bold());
        auto* box = new wxStaticBox(m_panel, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0, "groupBox");
        return new wxStaticBoxSizer(box, orient);
    };
    const int groupFlags = wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM;

    auto* startGroup = makeGroup(wxHORIZONTAL, _("Start Folder:"));
    // The group's controls are children of its box, not of the panel, which puts the bound ones
    // two levels below the frame.
    wxStaticBox* startBox = startGroup->GetStaticBox();
    m_browseStartButton = new wxButton(startBox, ID_BROWSE_START, _("Browse..."), wxDefaultPosition, wxDefaultSize,
                                       0, wxDefaultValidator, "button");
    startGroup->Add(m_browseStartButton, 0, wxALL, 5);
    // No validator: the text changes only through SetValue, and a transfer never touches
    // `m_job.startFolder`. Proportion 1 gives it the width the button leaves.
    m_startFolderText = new wxTextCtrl(startBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_READONLY, wxDefaultValidator, "text");
    startGroup->Add(m_startFolderText, 1, wxALL | wxEXPAND, 5);
    column->Add(startGroup, 0, groupFlags, 10);

    auto* optionsGroup = makeGroup(wxVERTICAL, _("Specifications:"));
    wxStaticBox* optionsBox = optionsGroup->GetStaticBox();
    // The control clones the temporary validator, but the clone keeps the pointer into `m_job`.
    // The job must therefore stay at this address as long as the controls exist.
    m_subFoldersCheck = new wxCheckBox(optionsBox, wxID_ANY, _("search in sub-folders"), wxDefaultPosition,
                                       wxDefaultSize, 0, wxGenericValidator(&m_job.searchSubFolders), "check");
    optionsGroup->Add(m_subFoldersCheck, 1, wxALL, 5);
    m_hiddenCheck = new wxCheckBox(optionsBox, wxID_ANY, _("include hidden files"), wxDefaultPosition, wxDefaultSize,
                                   0, wxGenericValidator(&m_job.includeHidden), "check");
    optionsGroup->Add(m_hiddenCheck, 1, wxALL, 5);

    // Two columns, with rows added as needed; only column 1, the text field's, grows with the
    // window.
    auto* filespecGrid = new wxFlexGridSizer(0, 2, 0, 0);
    filespecGrid->AddGrowableCol(1, 0);
    filespecGrid->SetFlexibleDirection(wxBOTH);
    filespecGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    m_filespecCheck = new wxCheckBox(optionsBox, wxID_ANY, _("matching this filespec:"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxGenericValidator(&m_job.useFilespec), "check");
    filespecGrid->Add(m_filespecCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Has an id of its own so that OnUpdateUI can enable it only while the filespec box is ticked.
    m_filespecText = new wxTextCtrl(optionsBox, ID_FILESPEC, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    wxTextValidator(wxFILTER_NONE, &m_job.filespec), "text");
    filespecGrid->Add(m_filespecText, 0, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    optionsGroup->Add(filespecGrid, 1, wxEXPAND, 5);
    m_filespecNote = new wxStaticText(
        optionsBox, wxID_ANY, _("     Note: multiple filespecs are allowed here, separated by semicolon, e.g. *.cpp;*.h"),
        wxDefaultPosition, wxDefaultSize, 0, "staticText");
    optionsGroup->Add(m_filespecNote, 0, wxALL, 5);
    column->Add(optionsGroup, 0, groupFlags, 10);

    auto* outputGroup = makeGroup(wxHORIZONTAL, _("Output File:"));
    wxStaticBox* outputBox = outputGroup->GetStaticBox();
    m_browseOutputButton = new wxButton(outputBox, ID_BROWSE_OUTPUT, _("Browse..."), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "button");
    outputGroup->Add(m_browseOutputButton, 0, wxALL, 5);
    m_outputFileText = new wxTextCtrl(outputBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY, wxDefaultValidator, "text");
    outputGroup->Add(m_outputFileText, 1, wxALL | wxEXPAND, 5);
    column->Add(outputGroup, 0, groupFlags, 10);

    m_buttonSizer = new wxStdDialogButtonSizer;
    // wxID_OK does three jobs: it routes the click to OnOK, lets OnUpdateUI disable the button
    // until both paths are set, and tells the button sizer its role.
    m_executeButton = new wxButton(m_panel, wxID_OK, "EXECUTE", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "button");
    m_buttonSizer->AddButton(m_executeButton);
    m_quitButton = new wxButton(m_panel, wxID_CANCEL, "QUIT", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    m_buttonSizer->AddButton(m_quitButton);
    // Places the buttons in the platform's order, so it has to follow the last AddButton.
    m_buttonSizer->Realize();
    column->Add(m_buttonSizer, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    // Bold labels are wider, so the fonts are set before anything is fitted.
    for (wxButton* button : {m_executeButton, m_quitButton})
        button->SetFont(button->GetFont().Bold());

    // Sized from the inside out: the panel fits its groups, then the frame fits the panel. Each
    // window owns its sizer once SetSizer has been called.
    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    panelSizer->Fit(m_panel);
    auto* windowSizer = new wxBoxSizer(wxVERTICAL);
    windowSizer->Add(m_panel, 1, wxEXPAND, 0);
    SetSizer(windowSizer);
    Layout();
    windowSizer->Fit(this);
    // Centred last, when the final size is known.
    Centre(wxBOTH);

    // Shows the job's initial options. Without this the first OnUpdateUI would read the still
    // unticked boxes back and overwrite them in `m_job`.
    TransferDataToWindow();
}
