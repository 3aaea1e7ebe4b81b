// SPDX-License-Identifier: MIT
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "Common/AppTexts.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/TransparentStaticText.h"
#include "tests/support/TestFiles.h"

namespace
{
// Runs `action` once, `delayMs` after the modal loop has started.
class Probe : public wxTimer
{
public:
    // The actions capture the test's locals by reference, so a Probe must be destroyed before
    // them. Destroying a wxTimer stops it, so one still pending at the end of a test does not fire
    // later.
    explicit Probe(std::function<void()> action) : m_action(std::move(action)) {}
    void Notify() override { m_action(); }

private:
    std::function<void()> m_action;
};

// The dialog is deleted by the unique_ptr, not by Destroy(). When a parent is given, it must
// outlive the dialog, since a wxWindow deletes the children it still has and the dialog would be
// deleted twice.
std::unique_ptr<AboutDialog> MakeDialog(const wxString& buildSuffix = "",
                                        const wxString& extraLine = "", wxWindow* parent = nullptr)
{
    return std::make_unique<AboutDialog>(parent, AppTexts::Name(), AppTexts::VersionText(),
                                         AppTexts::Copyright(), AppTexts::Licence(), buildSuffix,
                                         extraLine);
}

// Walks the window tree depth first, each child before its own children. Children come in the
// order they were added to their parent, and the tests below rely on this when they pick a text by
// its position.
std::vector<TransparentStaticText*> Texts(const wxWindow& dialog)
{
    std::vector<TransparentStaticText*> texts;
    // A std::function and not auto, because the lambda has to call itself by name.
    std::function<void(const wxWindow&)> walk = [&](const wxWindow& window) {
        for (wxWindow* child : window.GetChildren())
        {
            if (auto* text = wxDynamicCast(child, TransparentStaticText))
                texts.push_back(text);
            walk(*child);
        }
    };
    walk(dialog);
    return texts;
}

std::vector<wxString> Labels(const wxWindow& dialog)
{
    std::vector<wxString> labels;
    for (const TransparentStaticText* text : Texts(dialog))
        labels.push_back(text->GetLabel());
    return labels;
}

bool HaveScreenGrabber()
{
    int status = 0;
    testfiles::RunCommand("command -v import >/dev/null", &status);
    return status == 0;
}

// The dialog as it appears on the screen, read back with ImageMagick's `import`
// (wxScreenDC reads only black after the first grab under GTK 3). Also saved
// in TWINLODE_SCREENSHOT_DIR when that is set.
wxImage Capture(const wxWindow& dialog, const wxString& fileName)
{
    // An invalid image stands for "no grab possible"; a caller that reads pixels must check IsOk()
    // first.
    if (!HaveScreenGrabber())
        return wxImage();
    testfiles::TempDir folder;
    const wxRect rect = dialog.GetScreenRect();
    const std::string path = folder / fileName.utf8_string();
    // Grabs the root window and cuts out the dialog's rectangle, so anything lying over the dialog
    // is in the picture too. A 300 by 200 dialog at (100, 50) gives "300x200+100+50". Pixel (0, 0)
    // of the result is the dialog's top left corner.
    testfiles::RunCommand(wxString::Format("import -window root -crop %dx%d+%d+%d +repage '%s'",
                                           rect.width, rect.height, rect.x, rect.y, path)
                              .utf8_string());
    wxImage image(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    wxString shots;
    if (image.IsOk() && wxGetEnv("TWINLODE_SCREENSHOT_DIR", &shots))
        image.SaveFile(shots + "/" + fileName, wxBITMAP_TYPE_PNG);
    return image;
}

TEST(AboutDialog, StartupModeHidesOKAndClosesItself)
{
    // Like the main window at start-up: hidden, and not in the middle of the screen.
    wxFrame parent(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(200, 150));
    auto dialog = MakeDialog("", "", &parent);
    dialog->m_startupMode = true;
    // Both flags start with the value that fails the test, so it also fails when the look never
    // happens.
    bool okShown = true;
    bool centred = false;
    Probe look([&] {
        okShown = dialog->FindWindow(wxID_OK)->IsShown();
        const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
        // The middle is the top left corner plus half the size: a 400 by 300 dialog at (440, 362)
        // has its middle at (640, 512), the centre of a 1280 by 1024 screen. Two pixels of slack
        // allow for rounding.
        const wxPoint middle = dialog->GetScreenRect().GetPosition() + dialog->GetSize() / 2;
        centred = std::abs(middle.x - screen.width / 2) <= 2 && std::abs(middle.y - screen.height / 2) <= 2;
        Capture(*dialog, "about-startup.png");
    });
    // Ends a dialog that never closes itself, so the test fails instead of hanging.
    Probe rescue([&] { dialog->EndModal(wxID_ABORT); });
    look.StartOnce(300);
    // Later than the 10000 ms allowed below, so a rescued dialog fails the time limit as well as
    // the check for wxID_OK.
    rescue.StartOnce(15000);

    wxStopWatch watch;
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_GE(watch.Time(), 500);
    EXPECT_LT(watch.Time(), 10000);
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(centred);
}

TEST(AboutDialog, NormalModeWaitsWithOK)
{
    auto dialog = MakeDialog();
    bool stillOpen = false;
    bool okShown = false;
    Probe close([&] {
        stillOpen = dialog->IsShown();
        okShown = dialog->FindWindow(wxID_OK)->IsShown();
        dialog->EndModal(wxID_OK);
    });
    // ShowModal returns wxID_OK whether the Probe or the dialog itself ends the loop, so stillOpen
    // is what tells them apart: if the dialog closed earlier, the Probe would not run and the flag
    // would stay false.
    close.StartOnce(2000);

    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(okShown);
}

TEST(AboutDialog, TitleNamesTheApplication)
{
    EXPECT_EQ(MakeDialog()->GetTitle(), "About Twinlode...");
}

struct RowsCase
{
    const char* name;
    const char* buildSuffix;
    const char* extraLine;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the bytes of the struct.
void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class AboutDialogRows : public testing::TestWithParam<RowsCase>
{
};

// Texts top to bottom: title, build, by-line, web address, copyright, [extra line,] licence.
TEST_P(AboutDialogRows, ShowTheTextsInOrder)
{
    const RowsCase& c = GetParam();
    const auto dialog = MakeDialog(c.buildSuffix, c.extraLine);
    const std::vector<wxString> labels = Labels(*dialog);

    std::vector<wxString> expected = {AppTexts::VersionText(), "", AppTexts::ByLine(),
                                      AppTexts::WebAddress(), AppTexts::Copyright()};
    // Tests the first character, so an empty extra line expects no row at all: six texts without
    // it, seven with it.
    if (*c.extraLine)
        expected.push_back(c.extraLine);
    expected.push_back(AppTexts::Licence());
    // Has to stop the test on a mismatch, because labels[1] is read next.
    ASSERT_EQ(labels.size(), expected.size());
    EXPECT_TRUE(labels[1].StartsWith("  Build: Linux-unicode")) << labels[1];
    EXPECT_TRUE(labels[1].EndsWith(c.buildSuffix)) << labels[1];
    // The middle of the build line depends on the build, so only its start and end are checked;
    // copying it here makes the comparison of the whole list pass over it.
    expected[1] = labels[1];
    EXPECT_EQ(labels, expected);
}

INSTANTIATE_TEST_SUITE_P(All, AboutDialogRows,
                         testing::Values(RowsCase{"Plain", "", ""},
                                         RowsCase{"BuildSuffix", " (debug)", ""},
                                         RowsCase{"ExtraLine", "", "With thanks to the testers"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AboutDialog, BuildSuffixFollowsDirectly)
{
    // Compares with the line of a dialog without suffix, so that a space or other separator put
    // before the suffix would fail.
    EXPECT_EQ(Labels(*MakeDialog("-rc1"))[1], Labels(*MakeDialog())[1] + "-rc1");
}

struct Look
{
    wxColour colour;
    int points;
    wxFontWeight weight;
};

TEST(AboutDialog, TextsHaveTheirColoursAndFonts)
{
    const Look title{wxColour(255, 255, 0), 10, wxFONTWEIGHT_BOLD};
    const Look build{wxColour(200, 200, 0), 6, wxFONTWEIGHT_NORMAL};
    const Look maker{wxColour(0, 128, 255), 8, wxFONTWEIGHT_NORMAL};
    const Look licence{wxColour(0, 187, 85), 8, wxFONTWEIGHT_NORMAL};
    const std::vector<Look> looks = {title, build, maker, maker, maker, maker, licence};

    const auto dialog = MakeDialog("", "extra");
    const auto texts = Texts(*dialog);
    // Stops before the loop could index past the end of looks.
    ASSERT_EQ(texts.size(), looks.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE(texts[i]->GetLabel().utf8_string());
        EXPECT_EQ(texts[i]->GetForegroundColour(), looks[i].colour);
        EXPECT_EQ(texts[i]->GetFont().GetPointSize(), looks[i].points);
        EXPECT_EQ(texts[i]->GetFont().GetWeight(), looks[i].weight);
        EXPECT_EQ(texts[i]->GetFont().GetFamily(), wxFONTFAMILY_SWISS);
        EXPECT_TRUE(texts[i]->HasFlag(wxTRANSPARENT_WINDOW));
    }
}

// Around the letters of the licence line the gradient shows, not a plain fill.
TEST(AboutDialog, TextLetsTheGradientShowThrough)
{
    if (!HaveScreenGrabber())
        GTEST_SKIP() << "ImageMagick's import is not installed";
    auto dialog = MakeDialog();
    wxImage shot;
    wxRect licence;
    Probe look([&] {
        shot = Capture(*dialog, "about-normal.png");
        const auto texts = Texts(*dialog);
        licence = texts.back()->GetScreenRect();
        // From screen to dialog coordinates, to match the cropped picture: with the dialog at
        // (100, 100), a text at (120, 300) moves to (20, 200).
        licence.Offset(-dialog->GetScreenPosition());
        dialog->EndModal(wxID_OK);
    });
    look.StartOnce(700);
    // Without a window manager GTK does not report where it placed an unpositioned window.
    dialog->Move(100, 100);
    dialog->ShowModal();

    ASSERT_TRUE(shot.IsOk());
    ASSERT_FALSE(licence.IsEmpty());
    int blue = 0;
    int green = 0;
    // GetBottom() and GetRight() are the last row and column inside the rectangle, and the loops
    // end before them: y 200 with height 16 runs from 200 to 214.
    for (int y = licence.y; y < licence.GetBottom(); ++y)
        for (int x = licence.x; x < licence.GetRight(); ++x)
        {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            // The licence colour (0, 187, 85) fails the blue test, as 85 is not above 187 + 30,
            // and passes the green one, as 187 is above 60 and above 115. Blended pixels at the
            // edges of letters may count as neither.
            if (b > r + 30 && b > g + 30)
                ++blue;
            else if (g > r + 60 && g > b + 30)
                ++green;
        }
    const int area = licence.width * licence.height;
    EXPECT_GT(blue, area / 2) << "background behind the text is not the gradient";
    EXPECT_GT(green, 0) << "no letters drawn";
}
} // namespace
