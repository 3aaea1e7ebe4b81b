// The two Browse buttons, with the choosers answered by the test.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/gui/ChooseFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

namespace
{

struct StartCase
{
    const char* name;
    const char* remembered;  // relative to the test folder; nullptr: none
    const char* expected;    // relative to the test folder; nullptr: the documents folder
};

class BrowseStartCancelled : public MainFrameTest, public testing::WithParamInterface<StartCase>
{
};

TEST_P(BrowseStartCancelled, KeepsThePreparedFolder)
{
    const StartCase c = GetParam();
    testfiles::MakeDirs(m_dir / "data");
    ConfigureDocuments();
    LastStartFolder() = c.remembered ? wxString::FromUTF8(m_dir / c.remembered) : wxString();

    wxTEST_DIALOG(Click(BrowseStartButton()), wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));

    const wxString expected = wxString::FromUTF8(c.expected ? m_dir / c.expected : Documents());
    EXPECT_EQ(StartFolder(), expected);
    EXPECT_TRUE(StartFolderText()->GetValue().empty());

    // A run would search that folder as soon as an output file is set.
    OutputFile() = wxString::FromUTF8(m_dir / "out.csv");
    UpdateUI();
    EXPECT_TRUE(ExecuteButton()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Remembered, BrowseStartCancelled,
                         testing::Values(StartCase{"Existing", "data", "data"},
                                         StartCase{"TwoLevelsGone", "data/gone/deeper", "data"},
                                         StartCase{"None", nullptr, nullptr}),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });
} // namespace

TEST_F(MainFrameTest, ChosenOutputFileSetsTheRememberedOutputFolder)
{
    testfiles::MakeDirs(m_dir / "results");
    const wxString path = wxString::FromUTF8(m_dir / "results/dupes.htm");

    wxTEST_DIALOG(Click(BrowseOutputButton()), ChooseFile(path));

    EXPECT_EQ(OutputFile(), path);
    EXPECT_EQ(LastOutputFolder(), wxString::FromUTF8(m_dir / "results"));
    EXPECT_EQ(OutputFileText()->GetValue(), path);
}

TEST_F(MainFrameTest, CancelledOutputChooserChangesNothing)
{
    const wxString before = LastOutputFolder();

    wxTEST_DIALOG(Click(BrowseOutputButton()), wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));

    EXPECT_TRUE(OutputFile().empty());
    EXPECT_EQ(LastOutputFolder(), before);
    EXPECT_TRUE(OutputFileText()->GetValue().empty());
}
