// SPDX-License-Identifier: MIT
// PDFReportFile: which fragments reach the renderer (its debug log shows each one),
// the document it sets up, and when it writes the file.
#include <functional>

#include <gtest/gtest.h>

#include "Common/PDFReportFile.h"
#include "tests/pdf/PdfTools.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace
{
// Drives PDFReportFile and checks both the markup it hands to the renderer and the PDF it saves.
// Fragments runs a callback at debug level and picks the rendered pieces out of the captured log,
// and ParagraphClass reuses that fixture for a table of paragraph classes. Files go into the
// fixture's temporary folder and are inspected with the pdftest readers after Close or the
// destructor has saved them. The closing tests settle when a report is written and what a failed
// or second Close returns.
const std::string kSeparator = "\n=====================================\n";

class PDFReportFileTest : public testing::Test
{
protected:
    // Keeps each test at info level, so the renderer's debug messages are wanted only inside
    // Fragments, which sets its own level for the length of the call.
    pdftest::ScopedLogLevel level{wxLOG_Info};
    testfiles::TempDir tmp;
    std::string Out() const { return tmp / "out.pdf"; }

    // The fragments handed to the renderer while `compose` runs, without the empty ones.
    static std::vector<std::string> Fragments(const std::function<void()>& compose)
    {
        pdftest::ScopedLogLevel debug(wxLOG_Debug);
        testsupport::LogCapture log;
        compose();
        std::vector<std::string> fragments;
        const auto logged = log.At(wxLOG_Debug);
        // Messages come in pairs, a separator and then a fragment. The increment inside the body
        // moves to the fragment and the one in the loop header to the next separator. A log of
        // separator, A, separator, empty text thus gives just A. The bounds check covers a
        // separator with nothing after it.
        for (std::size_t i = 0; i < logged.size(); ++i)
        {
            EXPECT_EQ(logged[i], kSeparator);
            if (++i < logged.size() && !logged[i].empty())
                fragments.push_back(logged[i]);
        }
        return fragments;
    }
};

struct ClassCase
{
    const char* className;
    const char* fragment;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ParagraphClass : public PDFReportFileTest, public testing::WithParamInterface<ClassCase>
{
};

TEST_P(ParagraphClass, OpensAndClosesItsPieces)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    // Three calls give one fragment, because the paragraph is rendered as a whole when it ends.
    EXPECT_EQ(Fragments([&] {
                  report.StartParagraph(GetParam().className);
                  report.Write("x");
                  report.EndParagraph();
              }),
              std::vector<std::string>{GetParam().fragment});
}

// Class names are matched exactly, including case: "Note" gets a plain paragraph where "note" gets
// small justified text. A name without a style of its own also gives a plain paragraph. Inner tags
// close in the reverse order of their opening.
INSTANTIATE_TEST_SUITE_P(
    Styles, ParagraphClass,
    testing::Values(ClassCase{"", "<p>x</p>"}, ClassCase{"red", "<p><font color=\"red\">x</font></p>"},
                    ClassCase{"mid", "<p align=\"center\">x</p>"},
                    ClassCase{"midred", "<p align=\"center\"><font color=\"red\">x</font></p>"},
                    ClassCase{"top", "<p align=\"center\"><font size=\"12\"><b>x</b></font></p>"},
                    ClassCase{"ver", "<p><font size=\"8\">x</font></p>"},
                    ClassCase{"note", "<p align=\"justify\"><font size=\"8\">x</font></p>"},
                    ClassCase{"Note", "<p>x</p>"}, ClassCase{"nomarg", "<p>x</p>"}, ClassCase{"nofrill", "<p>x</p>"}));

TEST_F(PDFReportFileTest, AnOpenParagraphCollectsUntilItCloses)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    report.StartParagraph("");
    EXPECT_TRUE(Fragments([&] {
                    report.Write("<br />");
                    report.Write("<b>");
                    report.Write("a");
                    report.Write("</b>");
                }).empty());
    // Starting a paragraph ends the open one, which sends the four collected pieces to the
    // renderer as a single fragment.
    EXPECT_EQ(Fragments([&] { report.StartParagraph(""); }), std::vector<std::string>{"<p><br /><b>a</b></p>"});
    // The second paragraph received no text but is still rendered, as an empty pair of tags.
    EXPECT_EQ(Fragments([&] { report.EndParagraph(); }), std::vector<std::string>{"<p></p>"});
}

TEST_F(PDFReportFileTest, WithNothingOpenEachWriteRendersAtOnce)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    EXPECT_EQ(Fragments([&] {
                  report.Write("<br />");
                  report.Write("<br />");
              }),
              (std::vector<std::string>{"<br />", "<br />"}));
}

TEST_F(PDFReportFileTest, HeadingIsABoldLeftParagraph)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    report.StartParagraph("mid");
    // The heading first ends the open centred paragraph, hence the empty fragment in front. The
    // entity passes through unchanged, so callers must escape the heading text themselves.
    EXPECT_EQ(Fragments([&] { report.Heading("/start &amp; folder"); }),
              (std::vector<std::string>{"<p align=\"center\"></p>",
                                        "<p align=\"left\"><font size=\"10\"><b>/start &amp; folder</b></font></p>"}));
}

TEST_F(PDFReportFileTest, HeaderWritesTheTitleAndSetsTheProperties)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    // Title and creator must be set before WriteHeader, which uses them for the page and for the
    // document properties.
    report.m_title = "My Report";
    report.m_creator = "Maker 1.0";
    EXPECT_EQ(Fragments([&] { report.WriteHeader(); }),
              std::vector<std::string>{"<p align=\"left\"><font size=\"18\"><b>My Report</b></font></p>"});
    ASSERT_TRUE(report.Close());
    auto info = pdftest::Info(Out());
    EXPECT_EQ(info["Title"], "My Report");
    // Two fields fill four properties: the title also serves as subject, and the creator also as
    // author.
    EXPECT_EQ(info["Subject"], "My Report");
    EXPECT_EQ(info["Author"], "Maker 1.0");
    EXPECT_EQ(info["Creator"], "Maker 1.0");
    EXPECT_EQ(pdftest::TextLines(Out()), std::vector<std::string>{"My Report"});
}

TEST_F(PDFReportFileTest, HeaderWithoutTitleStillSetsTheBodyFont)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    report.m_title = "";
    EXPECT_TRUE(Fragments([&] { report.WriteHeader(); }).empty());
    report.Write("body<br />text");
    ASSERT_TRUE(report.Close());
    const auto words = pdftest::Words(Out());
    ASSERT_EQ(words.size(), 2u);
    // 10 pt regular, not the 18 pt bold title font; lines 4 mm apart.
    EXPECT_LT(words[0].yMax - words[0].yMin, 12.5);
    // Converts 4 mm to points: 4 * 72 / 25.4 is about 11.34, the expected distance between the
    // tops of the two lines.
    EXPECT_NEAR(words[1].yMin - words[0].yMin, 4 * 72 / 25.4, 0.5);
}

TEST_F(PDFReportFileTest, CloseRendersWhatIsStillOpen)
{
    PDFReportFile report(Out(), wxPORTRAIT);
    report.StartParagraph("top");
    report.Write("pending");
    // Close adds the missing closing tags before it saves, so the pending text is not lost.
    EXPECT_EQ(Fragments([&] { EXPECT_TRUE(report.Close()); }),
              std::vector<std::string>{"<p align=\"center\"><font size=\"12\"><b>pending</b></font></p>"});
    EXPECT_EQ(pdftest::TextLines(Out()), std::vector<std::string>{"pending"});
}

TEST_F(PDFReportFileTest, OnlyTheFirstCloseWrites)
{
    {
        PDFReportFile report(Out(), wxPORTRAIT);
        report.Write("<p>x</p>");
        // The -A option lists hidden files as well, so a temporary file under a dot name would
        // also show up.
        EXPECT_EQ(testfiles::RunCommand("ls -A " + tmp.Path()), "") << "nothing on disk before Close";
        EXPECT_TRUE(report.Close());
        ASSERT_TRUE(testfiles::Exists(Out()));
        // With the first file gone, a second save by Close or by the destructor would show as a
        // new file.
        std::remove(Out().c_str());
        EXPECT_FALSE(report.Close());
    }
    EXPECT_FALSE(testfiles::Exists(Out())) << "the destructor saved again";
}

TEST_F(PDFReportFileTest, TheDestructorSavesAnUnclosedReport)
{
    {
        PDFReportFile report(Out(), wxPORTRAIT);
        // The report goes out of scope without a Close, so the file read below can only come from
        // the destructor.
        report.Write("<p>x</p>");
    }
    EXPECT_EQ(pdftest::TextLines(Out()), std::vector<std::string>{"x"});
}

TEST_F(PDFReportFileTest, AnEmptyPathNeverWrites)
{
    PDFReportFile report("", wxPORTRAIT);
    report.Write("<p>x</p>");
    // With no path there is nowhere to save, and Close reports that as a failure.
    EXPECT_FALSE(report.Close());
    EXPECT_EQ(testfiles::RunCommand("ls -A " + tmp.Path()), "");
}

TEST_F(PDFReportFileTest, CloseFailsQuietlyWhenTheFileCannotBeCreated)
{
    PDFReportFile report(tmp / "missing/out.pdf", wxPORTRAIT);
    report.Write("<p>x</p>");
    // Capturing starts after the text is written, so just the messages of Close are examined. It
    // logs no error itself, which leaves its return value as the sign of failure here.
    testsupport::LogCapture log;
    EXPECT_FALSE(report.Close());
    EXPECT_TRUE(log.At(wxLOG_Error).empty());
    EXPECT_FALSE(testfiles::Exists(tmp / "missing"));
}
} // namespace
