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
    LastOutputFolder() = wxString::FromUTF8(m_dir / "results");

    wxTEST_DIALOG(Click(BrowseOutputButton()), TypeName(c.typed, c.filter));

    EXPECT_EQ(OutputFile(), wxString::FromUTF8(m_dir / (std::string("results/") + c.chosen)));
}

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
    LastOutputFolder() = wxString::FromUTF8(m_dir / "a/c");
    const wxString typed = wxString::FromUTF8(m_dir / "a/b/z.csv");

    wxTEST_DIALOG(Click(BrowseOutputButton()), TypeName(typed, 0));

    EXPECT_EQ(OutputFile(), typed);
    EXPECT_EQ(LastOutputFolder(), wxString::FromUTF8(m_dir / "a/b"));
}
