// SPDX-License-Identifier: MIT
// The review window's details of the selected file: its whole path, size, times and
// owner as they are now, a preview of an image (the toolkit's image handlers) and the
// first lines of a text file. The file is read through a descriptor opened without
// following links and without waiting: a name that now leads to a FIFO or a device
// shows what it is and is never read.
#pragma once

#include <string>

#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class DetailsPane : public wxPanel
{
public:
    explicit DetailsPane(wxWindow* parent);

    // Shows the file at `path` (bytes); an empty path clears the pane.
    void ShowFile(const std::string& path);

    // What the pane shows, for the desktop's tests.
    wxString Facts() const;
    wxString TextPreview() const;
    wxSize ImageSize() const;

private:
    wxTextCtrl* m_facts = nullptr;
    wxStaticBitmap* m_image = nullptr;
    wxTextCtrl* m_text = nullptr;
    std::string m_shown;
};
