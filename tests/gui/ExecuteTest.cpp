// SPDX-License-Identifier: MIT
// What EXECUTE checks and asks before a run starts.
#include <sys/stat.h>
#include <unistd.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

namespace
{
// Clicks EXECUTE with different output paths and answers, and tells from the log, the progress
// dialog and the busy state whether a run began. PrepareJob sets up the search first, then a test
// creates whatever is special about its output, and only then clicks. Where a run starts, the test
// pumps events until it is over, so that no run is left going when the test ends.
const char* const kRefusal =
    "Error: Cannot write into the folders we are searching.\nPlease choose another Output Folder.\n";

// Counts the dialogs shown while it lives, and cancels them.
class DialogCounter : public wxModalDialogHook
{
public:
    DialogCounter() { Register(); }
    ~DialogCounter() override { Unregister(); }
    int count = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++count;
        // Any id but wxID_NONE answers the dialog without showing it, so an unwanted question is
        // counted instead of waiting for a user.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class ExecuteTest : public MainFrameTest
{
protected:
    // A start folder whose files all differ in size: a run writes no result.
    void PrepareJob(const std::string& output)
    {
        testfiles::WriteFile(m_dir / "data/one.txt", "1");
        testfiles::WriteFile(m_dir / "data/two.txt", "22");
        StartFolder() = wxString::FromUTF8(m_dir / "data");
        // Only the path is set here; a test that needs the output's folder or file to exist
        // creates it itself.
        OutputFile() = wxString::FromUTF8(m_dir / output);
    }
};

struct PlaceCase
{
    const char* name;
    const char* output;
    bool refused;
};

class OutputPlace : public ExecuteTest, public testing::WithParamInterface<PlaceCase>
{
};

// Folders are compared as the file system sees them, not as texts.
TEST_P(OutputPlace, IsRefusedOnlyInsideTheSearch)
{
    // These folders exist so that a refusal can only come from where the output lies, not from a
    // missing folder.
    testfiles::MakeDirs(m_dir / "data/sub");
    testfiles::MakeDirs(m_dir / "data2");
    // Through this link, link/result.csv is the same place as data/result.csv although the texts
    // differ.
    ASSERT_EQ(symlink((m_dir / "data").c_str(), (m_dir / "link").c_str()), 0);
    PrepareJob(GetParam().output);

    guitest::Click(ExecuteButton());

    // Compared both ways: the message must appear for a refused place and must be absent for an
    // accepted one.
    EXPECT_EQ(guitest::WasLogged(wxLOG_Error, kRefusal), GetParam().refused);
    if (GetParam().refused)
    {
        EXPECT_EQ(guitest::ProgressDialog(), nullptr);
        EXPECT_FALSE(wxIsBusy());
    }
    else
    {
        EXPECT_NE(guitest::ProgressDialog(), nullptr);
        ASSERT_TRUE(PumpUntilRunOver());
    }
}

// The search covers data. The path data2/../data/result.csv leads back into it, while
// data2/result.csv and data2.csv merely begin with the same letters and lie beside it.
INSTANTIATE_TEST_SUITE_P(Paths, OutputPlace,
                         testing::Values(PlaceCase{"Inside", "data/result.csv", true},
                                         PlaceCase{"Deeper", "data/sub/result.csv", true},
                                         PlaceCase{"ThroughALink", "link/result.csv", true},
                                         PlaceCase{"ThroughDotDot", "data2/../data/result.csv", true},
                                         PlaceCase{"SiblingWithSameStart", "data2/result.csv", false},
                                         PlaceCase{"SiblingFileWithSameStart", "data2.csv", false}),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });
} // namespace

TEST_F(ExecuteTest, OutputThatIsAFifoIsRefused)
{
    PrepareJob("out/pipe");
    testfiles::MakeDirs(m_dir / "out");
    // Opening a FIFO for writing can block until something reads from it, so it has to be
    // recognised before a run begins.
    ASSERT_EQ(mkfifo((m_dir / "out/pipe").c_str(), 0600), 0);

    guitest::Click(ExecuteButton());

    // The slash binds tighter than the plus signs, so the path is joined first and then put
    // between the two texts.
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Error - the output file is not a regular file:\n" + m_dir / "out/pipe" + "\n"));
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
}

// A result that could not be written is refused before the search, not after it.
TEST_F(ExecuteTest, OutputInAMissingFolderIsRefusedBeforeARun)
{
    PrepareJob("missing/r.csv");

    guitest::Click(ExecuteButton());

    // The message speaks of the folder but shows the whole output path, file name included.
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Error - folder does not exist:\n" + m_dir / "missing/r.csv" + "\n"));
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(ExecuteTest, OverwriteDeclinedLeavesTheFileAndStartsNothing)
{
    PrepareJob("out/result.csv");
    testfiles::WriteFile(m_dir / "out/result.csv", "old result");

    // wxTEST_DIALOG also fails the test when the expected question never appears.
    wxTEST_DIALOG(guitest::Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(wxID_NO));

    EXPECT_EQ(testfiles::ReadFile(m_dir / "out/result.csv"), "old result");
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(ExecuteTest, OverwriteAcceptedDeletesTheFileAndRuns)
{
    PrepareJob("out/result.csv");
    testfiles::WriteFile(m_dir / "out/result.csv", "old result");

    wxTEST_DIALOG(guitest::Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(wxID_YES));

    EXPECT_NE(guitest::ProgressDialog(), nullptr);
    ASSERT_TRUE(PumpUntilRunOver());
    // No duplicates: the run writes nothing, so only the deletion can have removed it.
    EXPECT_FALSE(testfiles::Exists(m_dir / "out/result.csv"));
    // The two files are those PrepareJob wrote, one and two bytes long, so they cannot be
    // duplicates.
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Searched 2 Files.\nFound 0 duplicates."));
}

namespace
{
struct PdfCase
{
    const char* name;
    const char* output;
    int answer;  // 0: no question expected
    PageOrientation before;
    PageOrientation after;
};

constexpr PageOrientation kPortrait = PageOrientation::Portrait;
constexpr PageOrientation kLandscape = PageOrientation::Landscape;

class PdfQuestion : public ExecuteTest, public testing::WithParamInterface<PdfCase>
{
};

TEST_P(PdfQuestion, SetsTheOrientation)
{
    const PdfCase c = GetParam();
    PrepareJob(c.output);
    testfiles::MakeDirs(m_dir / "out");
    // Where a question is expected, the orientation starts as the opposite of the answer, so a
    // click that ignored the answer would be noticed.
    PdfOrientation() = c.before;

    if (c.answer != 0)
    {
        wxTEST_DIALOG(guitest::Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(c.answer));
    }
    else
    {
        // The hook lives only in this block, so it counts the dialogs of the click and not those
        // of the run pumped afterwards.
        DialogCounter dialogs;
        guitest::Click(ExecuteButton());
        EXPECT_EQ(dialogs.count, 0);
    }

    // Checked before the events are pumped, so the orientation must already be set when the click
    // returns.
    EXPECT_EQ(PdfOrientation(), c.after);
    EXPECT_TRUE(PumpUntilRunOver());
}

// Yes means portrait and No means landscape. The question depends on the extension as written:
// r.pdf asks, whereas r.PDF and r.txt ask nothing and keep the earlier orientation.
INSTANTIATE_TEST_SUITE_P(Answers, PdfQuestion,
                         testing::Values(PdfCase{"Portrait", "out/r.pdf", wxID_YES, kLandscape, kPortrait},
                                         PdfCase{"Landscape", "out/r.pdf", wxID_NO, kPortrait, kLandscape},
                                         PdfCase{"CapitalsAskNothing", "out/r.PDF", 0, kLandscape, kLandscape},
                                         PdfCase{"OtherFormatsAskNothing", "out/r.txt", 0, kLandscape, kLandscape}),
                         [](const testing::TestParamInfo<PdfCase>& info) { return info.param.name; });
} // namespace
