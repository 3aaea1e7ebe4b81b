// SPDX-License-Identifier: MIT
// Lets modal dialogs show for real and closes each one from inside its own event
// loop after a few idle passes. GTK's native message box runs a nested main loop
// in which idle events fire; a hook that answers a dialog without showing it never
// runs that loop, so what the program does meanwhile would go unseen.
#pragma once

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>

class wxDialog;

class RealDialogs : public wxModalDialogHook
{
public:
    struct Shown
    {
        wxString title;
        wxString message;  // empty for dialogs that are not message boxes
        long style = 0;    // message-box style word
        // Filled just before the dialog is closed, when it is on screen:
        bool errorIconShown = false;  // a bitmap of the toolkit's error art
        std::vector<std::pair<int, wxString>> buttons;  // id and label
        int defaultButton = 0;
    };

    // `onShown` runs when a dialog is about to be shown, before its loop runs.
    explicit RealDialogs(std::function<void(const Shown&)> onShown = {});
    ~RealDialogs() override;
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

    const std::vector<Shown>& All() const { return m_shown; }
    // The button each dialog is closed with from now on (wxID_CANCEL until set).
    void Answer(int id) { m_answer = id; }
    bool AnyOpen() const { return m_open != nullptr; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void OnIdle(wxIdleEvent& event);
    void Close();

    std::function<void(const Shown&)> m_onShown;
    std::vector<Shown> m_shown;
    wxDialog* m_open = nullptr;
    int m_depth = 0;  // hook entries of m_open not yet left
    bool m_closing = false;
    int m_idlePasses = 0;
    int m_answer = wxID_CANCEL;
};
