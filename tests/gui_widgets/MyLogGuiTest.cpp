// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/ui/MyLogGui.h"
#include "tests/support/RealDialogs.h"

namespace
{
// What the message box looked like when it was shown.
struct SeenBox
{
    bool shown = false;
    wxString message;
    wxString title;
    long style = 0;
    wxString okLabel;
    wxString cancelLabel;
    bool hasIcon = false;
};

// Answers the message box (GTK's own or the toolkit's generic one) with `answer`
// after noting what it looked like.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialogBase, ExpectMessageBox>
{
public:
    ExpectMessageBox(int answer, SeenBox* seen) : m_answer(answer), m_seen(seen) {}

protected:
    // The hook runs in place of showing the dialog, and the value returned becomes the result of
    // ShowModal(). The method is const, so what it sees goes out through m_seen, which is not
    // owned and must outlive the expectation.
    int OnInvoked(wxMessageDialogBase* dialog) const override
    {
        m_seen->shown = true;
        m_seen->message = dialog->GetMessage();
        m_seen->title = dialog->GetTitle();
        m_seen->style = dialog->GetMessageDialogStyle();
        m_seen->okLabel = dialog->GetOKLabel();
        m_seen->cancelLabel = dialog->GetCancelLabel();
        m_seen->hasIcon = dialog->GetIcons().GetIconOfExactSize(16).IsOk();
        return m_answer;
    }

private:
    int m_answer;
    SeenBox* m_seen;
};

// Makes MyLogGui the active target for one test and restores stderr logging after it.
class LogGuiScope
{
public:
    // SetActiveTarget hands back the old target without deleting it, so it is kept here; the
    // destructor puts it back and deletes the MyLogGui it receives in exchange.
    LogGuiScope() : m_previous(wxLog::SetActiveTarget(new MyLogGui)) {}
    ~LogGuiScope() { delete wxLog::SetActiveTarget(m_previous); }
    // A copy would run the destructor twice, and the second run would delete the restored target
    // while it is active.
    LogGuiScope(const LogGuiScope&) = delete;
    LogGuiScope& operator=(const LogGuiScope&) = delete;

private:
    wxLog* m_previous;
};

void SetClipboardText(const wxString& text)
{
    wxClipboardLocker clipboard;
    // The locker's ! operator is true when the clipboard could not be opened. A failed ASSERT
    // leaves only this helper, not the calling test.
    ASSERT_FALSE(!clipboard);
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

wxString ClipboardText()
{
    wxClipboardLocker clipboard;
    wxTextDataObject data;
    // The fallback text equals neither the message nor the sentinel, so an unreadable clipboard
    // fails the comparison in either case.
    if (!clipboard || !wxTheClipboard->GetData(data))
        return "<no text>";
    return data.GetText();
}

// The stock labels as the error box (the toolkit's generic one) reports them.
wxString StockLabelsOfBox(int okId, int cancelId, bool ok)
{
    // This box is never shown; it only turns stock ids into labels, so the expected texts follow
    // the toolkit's language and mnemonics.
    wxGenericMessageDialog reference(nullptr, "", "", wxOK | wxCANCEL);
    reference.SetOKCancelLabels(okId, cancelId);
    return ok ? reference.GetOKLabel() : reference.GetCancelLabel();
}

enum class Level
{
    Error,
    Warning,
    Notice
};

struct LogCase
{
    const char* name;
    Level level;
    int answer;
    const char* title;
    long icon;
    // Whether the box offers Copy, while the next field says whether this answer uses it: both
    // error cases have the button, but only ErrorCopy changes the clipboard.
    bool copyButton;
    bool copies;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

class MyLogGuiSingle : public testing::TestWithParam<LogCase>
{
};

TEST_P(MyLogGuiSingle, ShowsOneBox)
{
    const LogCase& c = GetParam();
    // Quotes, a line break and non-ASCII letters must arrive in the box and on the clipboard
    // unchanged.
    const wxString message = wxString::FromUTF8("Cannot write \"/tmp/Grüße.csv\".\nCheck the folder.");
    const wxString sentinel = "left alone";
    // A known text put there first makes "nothing was copied" something that can be checked.
    SetClipboardText(sentinel);

    SeenBox seen;
    {
        LogGuiScope scope;
        switch (c.level)
        {
        case Level::Error: wxLogError("%s", message); break;
        case Level::Warning: wxLogWarning("%s", message); break;
        case Level::Notice: wxLogMessage("%s", message); break;
        }
        // The log call above leaves its record with the target, and the flush brings up the box.
        // It must happen inside the scope, while MyLogGui is active.
        wxTEST_DIALOG(wxLog::FlushActive(), ExpectMessageBox(c.answer, &seen));
    }

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.message, message);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_TRUE(seen.hasIcon);
    // Masks out the other style bits, so exactly one of the three icons has to be set.
    EXPECT_EQ(seen.style & (wxICON_ERROR | wxICON_WARNING | wxICON_INFORMATION), c.icon);
    if (c.copyButton)
    {
        // With wxCANCEL_DEFAULT the second button is the default, and that is the one labelled OK,
        // so pressing Enter closes the box without copying.
        EXPECT_EQ(seen.style & (wxOK | wxCANCEL | wxCANCEL_DEFAULT), wxOK | wxCANCEL | wxCANCEL_DEFAULT);
        EXPECT_EQ(seen.okLabel, StockLabelsOfBox(wxID_COPY, wxID_OK, true));
        EXPECT_EQ(seen.cancelLabel, StockLabelsOfBox(wxID_COPY, wxID_OK, false));
    }
    else
    {
        // wxCANCEL is in the mask to prove that there is no second button.
        EXPECT_EQ(seen.style & (wxOK | wxCANCEL), wxOK);
    }
    EXPECT_EQ(ClipboardText(), c.copies ? message : sentinel);
}

// In the error box the Copy button answers wxID_OK and the OK button wxID_CANCEL.
INSTANTIATE_TEST_SUITE_P(
    All, MyLogGuiSingle,
    testing::Values(
        LogCase{"ErrorCopy", Level::Error, wxID_OK, "Twinlode Error", wxICON_ERROR, true, true},
        LogCase{"ErrorOK", Level::Error, wxID_CANCEL, "Twinlode Error", wxICON_ERROR, true, false},
        LogCase{"Warning", Level::Warning, wxID_OK, "Twinlode Warning", wxICON_WARNING, false, false},
        LogCase{"Notice", Level::Notice, wxID_OK, "Twinlode Information", wxICON_INFORMATION, false,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Notes whether the dialog shown was a message box, and closes it.
class ExpectAnyDialog : public wxExpectModalBase<wxDialog, ExpectAnyDialog>
{
public:
    explicit ExpectAnyDialog(bool* wasMessageBox) : m_wasMessageBox(wasMessageBox) {}

protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        *m_wasMessageBox = dynamic_cast<wxMessageDialog*>(dialog) != nullptr;
        return wxID_OK;
    }

private:
    bool* m_wasMessageBox;
};

TEST(MyLogGui, TwoErrorsShareTheToolkitsLogDialog)
{
    // Starts as true, so the test also fails if no dialog reaches the hook.
    bool wasMessageBox = true;
    {
        LogGuiScope scope;
        wxLogError("first");
        // Both records are logged before the single flush, so they have to be shown together.
        wxLogError("second");
        wxTEST_DIALOG(wxLog::FlushActive(), ExpectAnyDialog(&wasMessageBox));
    }
    EXPECT_FALSE(wasMessageBox);
}
TEST(MyLogGui, ErrorBoxOnScreenShowsTheErrorIconAndCopyAndOK)
{
    RealDialogs boxes;
    {
        LogGuiScope scope;
        wxLogError("Cannot write the file.");
        wxLog::FlushActive();
    }
    ASSERT_EQ(boxes.All().size(), 1u);
    const RealDialogs::Shown& box = boxes.All()[0];
    EXPECT_TRUE(box.errorIconShown);
    using Button = std::pair<int, wxString>;
    std::vector<Button> buttons = box.buttons;
    // Sorted by id first, so the order in which the buttons were laid out does not matter; wxID_OK
    // is one less than wxID_CANCEL and comes first.
    std::sort(buttons.begin(), buttons.end());
    // Stock labels carry a mnemonic mark, which is stripped to compare plain text.
    EXPECT_EQ(buttons, (std::vector<Button>{{wxID_OK, wxStripMenuCodes(wxGetStockLabel(wxID_COPY))},
                                                {wxID_CANCEL, wxStripMenuCodes(wxGetStockLabel(wxID_OK))}}));
    // The id is wxID_CANCEL, but the button reads OK.
    EXPECT_EQ(box.defaultButton, wxID_CANCEL);
}

TEST(MyLogGui, InformationalRecordsShowNoBox)
{
    RealDialogs boxes;
    {
        LogGuiScope scope;
        wxLogInfo("Execution complete.");
        // Flushed before the check, so that a record held back until now would have had its chance
        // to bring up a box.
        wxLog::FlushActive();
    }
    EXPECT_TRUE(boxes.All().empty());
}
} // namespace
