// What EXECUTE checks and asks before a run starts.
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

namespace
{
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
        OutputFile() = wxString::FromUTF8(m_dir / output);
    }
};

struct RefusalCase
{
    const char* name;
    const char* output;
};

class OutputInsideStartFolder : public ExecuteTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(OutputInsideStartFolder, IsRefused)
{
    PrepareJob(GetParam().output);

    Click(ExecuteButton());

    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, kRefusal));
    EXPECT_EQ(ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputInsideStartFolder,
                         testing::Values(RefusalCase{"Inside", "data/result.csv"},
                                         RefusalCase{"Deeper", "data/sub/result.csv"},
                                         RefusalCase{"SiblingWithSameStart", "data2/result.csv"}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });
} // namespace

TEST_F(ExecuteTest, OverwriteDeclinedLeavesTheFileAndStartsNothing)
{
    PrepareJob("out/result.csv");
    testfiles::WriteFile(m_dir / "out/result.csv", "old result");

    wxTEST_DIALOG(Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(wxID_NO));

    EXPECT_EQ(testfiles::ReadFile(m_dir / "out/result.csv"), "old result");
    EXPECT_EQ(ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(ExecuteTest, OverwriteAcceptedDeletesTheFileAndRuns)
{
    PrepareJob("out/result.csv");
    testfiles::WriteFile(m_dir / "out/result.csv", "old result");

    wxTEST_DIALOG(Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(wxID_YES));

    EXPECT_NE(ProgressDialog(), nullptr);
    ASSERT_TRUE(PumpUntilRunOver());
    // No duplicates: the run writes nothing, so only the deletion can have removed it.
    EXPECT_FALSE(testfiles::Exists(m_dir / "out/result.csv"));
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Searched 2 Files.\nFound 0 duplicates."));
}

namespace
{
struct PdfCase
{
    const char* name;
    const char* output;
    int answer;  // 0: no question expected
    int before;
    int after;
};

class PdfQuestion : public ExecuteTest, public testing::WithParamInterface<PdfCase>
{
};

TEST_P(PdfQuestion, SetsTheOrientation)
{
    const PdfCase c = GetParam();
    PrepareJob(c.output);
    testfiles::MakeDirs(m_dir / "out");
    PdfOrientation() = c.before;

    if (c.answer != 0)
    {
        wxTEST_DIALOG(Click(ExecuteButton()), wxExpectModal<wxMessageDialog>(c.answer));
    }
    else
    {
        DialogCounter dialogs;
        Click(ExecuteButton());
        EXPECT_EQ(dialogs.count, 0);
    }

    EXPECT_EQ(PdfOrientation(), c.after);
    EXPECT_TRUE(PumpUntilRunOver());
}

INSTANTIATE_TEST_SUITE_P(Answers, PdfQuestion,
                         testing::Values(PdfCase{"Portrait", "out/r.pdf", wxID_YES, 2, 1},
                                         PdfCase{"Landscape", "out/r.pdf", wxID_NO, 1, 2},
                                         PdfCase{"CapitalsAskNothing", "out/r.PDF", 0, 2, 2},
                                         PdfCase{"OtherFormatsAskNothing", "out/r.txt", 0, 2, 2}),
                         [](const testing::TestParamInfo<PdfCase>& info) { return info.param.name; });
} // namespace
