// SPDX-License-Identifier: MIT
// The two Browse buttons, with the choosers answered by the test.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/gui/ChooseFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

namespace
{

// Clicks the main window's two Browse buttons while modal hooks answer the choosers, then compares
// the visible fields, the paths the window works with and the remembered folders. The tests make
// their folders under m_dir first, and wrap the click in wxTEST_DIALOG because the chooser runs
// modally inside that click. Cancelling must leave the state as it was, while choosing or typing a
// name must update it.
struct StartCase
{
    const char* name;
    const char* chosen;  // chosen before, relative to the test folder; nullptr: none
};

class BrowseStartCancelled : public MainFrameTest, public testing::WithParamInterface<StartCase>
{
};

// As with any cancelled dialog, the window stays as it was; and EXECUTE searches what
// the field shows, or nothing when it is blank.
TEST_P(BrowseStartCancelled, ChangesNothing)
{
    const StartCase c = GetParam();
    testfiles::MakeDirs(m_dir / "data");
    ConfigureDocuments();
    // The first choice goes through the same button, so the cancel below meets the state that a
    // real choice leaves behind.
    if (c.chosen)
        wxTEST_DIALOG(guitest::Click(BrowseStartButton()), SelectFolder(wxString::FromUTF8(m_dir / c.chosen)));
    // Read after any first choice, so that the comparisons below show the effect of the cancel
    // alone.
    const wxString field = StartFolderText()->GetValue();
    const wxString searched = StartFolder();
    const wxString remembered = LastStartFolder();
    // With an output file set, the start folder alone decides whether EXECUTE is enabled at the
    // end.
    OutputFile() = wxString::FromUTF8(m_dir / "out.csv");

    wxTEST_DIALOG(guitest::Click(BrowseStartButton()), wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));

    EXPECT_EQ(StartFolderText()->GetValue(), field);
    EXPECT_EQ(StartFolder(), searched);
    EXPECT_EQ(LastStartFolder(), remembered);
    // Being unchanged is not enough: a first choice that was lost would pass the checks above, so
    // the expected folder is compared too.
    EXPECT_EQ(StartFolder(), c.chosen ? wxString::FromUTF8(m_dir / c.chosen) : wxString());
    UpdateUI();
    EXPECT_EQ(ExecuteButton()->IsEnabled(), c.chosen != nullptr);
}

// The names become part of the test names, so they must be unique and hold only characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Before, BrowseStartCancelled,
                         testing::Values(StartCase{"NothingChosen", nullptr}, StartCase{"FolderChosen", "data"}),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });
} // namespace

TEST_F(MainFrameTest, ChosenStartFolderIsShownSearchedAndRemembered)
{
    testfiles::MakeDirs(m_dir / "data");
    const wxString folder = wxString::FromUTF8(m_dir / "data");

    wxTEST_DIALOG(guitest::Click(BrowseStartButton()), SelectFolder(folder));

    EXPECT_EQ(StartFolderText()->GetValue(), folder);
    EXPECT_EQ(StartFolder(), folder);
    EXPECT_EQ(LastStartFolder(), folder);
}

TEST_F(MainFrameTest, ChosenOutputFileSetsTheRememberedOutputFolder)
{
    testfiles::MakeDirs(m_dir / "results");
    const wxString path = wxString::FromUTF8(m_dir / "results/dupes.htm");

    wxTEST_DIALOG(guitest::Click(BrowseOutputButton()), ChooseFile(path));

    EXPECT_EQ(OutputFile(), path);
    // The folder is the chosen path without its file name: results/dupes.htm gives results.
    EXPECT_EQ(LastOutputFolder(), wxString::FromUTF8(m_dir / "results"));
    EXPECT_EQ(OutputFileText()->GetValue(), path);
}

TEST_F(MainFrameTest, CancelledOutputChooserChangesNothing)
{
    const wxString before = LastOutputFolder();

    wxTEST_DIALOG(guitest::Click(BrowseOutputButton()), wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));

    EXPECT_TRUE(OutputFile().empty());
    EXPECT_EQ(LastOutputFolder(), before);
    EXPECT_TRUE(OutputFileText()->GetValue().empty());
}

namespace
{
struct TypedCase
{
    const char* name;
    const char* typed;
    int filter;  // Comma Separated, Plain Text, HTML, PDF, JSON
    const char* chosen;
};

class TypedOutputName : public MainFrameTest, public testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypedOutputName, GetsTheSelectedFiltersExtension)
{
    const TypedCase c = GetParam();
    testfiles::MakeDirs(m_dir / "results");
    // The typed names are bare, so their folder has to come from the remembered one: "dupes" with
    // filter 0 ends as results/dupes.csv.
    LastOutputFolder() = wxString::FromUTF8(m_dir / "results");

    wxTEST_DIALOG(guitest::Click(BrowseOutputButton()), TypeName(c.typed, c.filter));

    EXPECT_EQ(OutputFile(), wxString::FromUTF8(m_dir / (std::string("results/") + c.chosen)));
}

// In the last case the HTML filter is selected, yet dupes.TXT stays as typed: no .htm is added and
// the capitals remain.
INSTANTIATE_TEST_SUITE_P(Names, TypedOutputName,
                         testing::Values(TypedCase{"Csv", "dupes", 0, "dupes.csv"},
                                         TypedCase{"Txt", "dupes", 1, "dupes.txt"},
                                         TypedCase{"Htm", "dupes", 2, "dupes.htm"},
                                         TypedCase{"Pdf", "dupes", 3, "dupes.pdf"},
                                         TypedCase{"Json", "dupes", 4, "dupes.json"},
                                         TypedCase{"OwnExtensionKept", "dupes.TXT", 2, "dupes.TXT"}),
                         [](const testing::TestParamInfo<TypedCase>& info) { return info.param.name; });
} // namespace

TEST_F(MainFrameTest, TypedFullPathSetsTheRememberedOutputFolderToItsFolder)
{
    testfiles::MakeDirs(m_dir / "a/b");
    testfiles::MakeDirs(m_dir / "a/c");
    // Remembering a/c while a file in a/b is typed shows that the typed path wins over the folder
    // the chooser started from.
    LastOutputFolder() = wxString::FromUTF8(m_dir / "a/c");
    const wxString typed = wxString::FromUTF8(m_dir / "a/b/z.csv");

    wxTEST_DIALOG(guitest::Click(BrowseOutputButton()), TypeName(typed, 0));

    EXPECT_EQ(OutputFile(), typed);
    EXPECT_EQ(LastOutputFolder(), wxString::FromUTF8(m_dir / "a/b"));
}
