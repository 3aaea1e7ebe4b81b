// SPDX-License-Identifier: MIT
// PdfDocument: pages, properties, layout and saving, read back with poppler-utils.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "Common/PdfDocument.h"
#include "tests/pdf/PdfTools.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace
{
constexpr double kMm = 72.0 / 25.4;

// Literals here are UTF-8; a plain conversion would use the C locale.
wxString U(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// GoogleTest builds a new fixture object for each test, so each has its own temporary folder and
// no out.pdf from another test.
class PdfDocumentTest : public testing::Test
{
protected:
    testfiles::TempDir tmp;
    std::string Out() const { return tmp / "out.pdf"; }

    // A document as the report writer sets it up: 20 mm sides, 15 mm top, 10 pt text on 4 mm lines.
    static PdfDocument Report(int orientation = wxPORTRAIT)
    {
        PdfDocument doc(orientation, "mm", wxPAPER_A4);
        // The -1 stands where a right margin would be given. The tests below expect text to end at
        // 210 - 20 = 190 mm, the same 20 mm as on the left.
        doc.SetMargins(20, 15, -1);
        doc.AddPage(orientation, wxPAPER_A4);
        doc.SetFont("Helvetica", "", 10);
        doc.SetLineHeight(4);
        return doc;
    }
};

struct OrientationCase
{
    // The cases include 0, which is neither wxPORTRAIT nor wxLANDSCAPE and has to come out as
    // portrait.
    int orientation;
    const char* pageSize;
};

class PdfOrientation : public PdfDocumentTest, public testing::WithParamInterface<OrientationCase>
{
};

TEST_P(PdfOrientation, EveryPageIsA4InTheOrientation)
{
    PdfDocument doc = Report(GetParam().orientation);
    // 200 lines of at least 4 mm need 800 mm, more than one A4 page holds in either orientation.
    // Pages after the first are added during layout, not by Report(), and they too must keep the
    // orientation.
    for (int i = 0; i < 200; ++i)
        doc.WriteXml("<p>line " + std::to_string(i) + "</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    const auto sizes = pdftest::PageSizes(Out());
    // Without this check the loop would also pass on a single page, or on no sizes at all.
    ASSERT_GE(sizes.size(), 2u);
    for (const std::string& size : sizes)
        EXPECT_EQ(size, GetParam().pageSize);
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfOrientation,
                         testing::Values(OrientationCase{wxPORTRAIT, "595.276 x 841.89 pts (A4)"},
                                         OrientationCase{wxLANDSCAPE, "841.89 x 595.276 pts (A4)"},
                                         OrientationCase{0, "595.276 x 841.89 pts (A4)"}));

TEST_F(PdfDocumentTest, PropertiesComeBack)
{
    PdfDocument doc = Report();
    doc.SetCreator(U("Creator \xC3\xA9"));
    doc.SetAuthor("Author");
    // The bare & shows that a property is plain text. In WriteXml the same character would make
    // the fragment invalid.
    doc.SetTitle(U("Title \xE6\x97\xA5 & more"));
    doc.SetSubject("Subject");
    doc.WriteXml("<p>x</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    auto info = pdftest::Info(Out());
    EXPECT_EQ(info["Creator"], "Creator \xC3\xA9");
    EXPECT_EQ(info["Author"], "Author");
    EXPECT_EQ(info["Title"], "Title \xE6\x97\xA5 & more");
    EXPECT_EQ(info["Subject"], "Subject");
    EXPECT_EQ(info["Pages"], "1");
}

TEST_F(PdfDocumentTest, EmptyPropertiesAreLeftOut)
{
    // No text is written, yet the file has one page, the one Report() adds. A title set to an
    // empty string must look the same as a subject that was never set.
    PdfDocument doc = Report();
    doc.SetTitle("");
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    auto info = pdftest::Info(Out());
    // count() tells a missing field from an empty one; operator[] would insert the field and give
    // an empty string for both.
    EXPECT_EQ(info.count("Title"), 0u);
    EXPECT_EQ(info.count("Subject"), 0u);
    EXPECT_EQ(info.count("Author"), 0u);
    EXPECT_EQ(info["Pages"], "1");
}

TEST_F(PdfDocumentTest, TextComesBackWithNonAsciiAndEntities)
{
    PdfDocument doc = Report();
    doc.WriteXml("<p align=\"left\"><font size=\"18\"><b>Title</b></font></p>");
    // The leading break makes an empty line, which TextLines drops, and each line end becomes a
    // trailing blank, which it trims. In "bad\\xFF.bin" the backslash is a character of the text,
    // so four ASCII characters are expected back, not one byte.
    doc.WriteXml(U("<p><br /><b>Checksum line\n</b><br />/tmp/Zo\xC3\xAB &amp; \xC3\x84rger &lt;1&gt;.txt\n"
                   "<br />/tmp/\xE6\x97\xA5\xE6\x9C\xAC/bad\\xFF.bin\n</p>"));
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    EXPECT_EQ(pdftest::TextLines(Out()),
              (std::vector<std::string>{"Title", "Checksum line", "/tmp/Zo\xC3\xAB & \xC3\x84rger <1>.txt",
                                        "/tmp/\xE6\x97\xA5\xE6\x9C\xAC/bad\\xFF.bin"}));
}

TEST_F(PdfDocumentTest, TextStaysInsideTheMargins)
{
    PdfDocument doc = Report();
    doc.WriteXml("<p>left</p><p align=\"right\">right</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    const auto words = pdftest::Words(Out());
    ASSERT_EQ(words.size(), 2u);
    EXPECT_NEAR(words[0].xMin, 20 * kMm, 1.5);
    EXPECT_GE(words[0].yMin, 15 * kMm - 0.5);
    EXPECT_NEAR(words[1].xMax, (210 - 20) * kMm, 1.5);
    // One 4 mm line further down (the natural 10 pt line may be a little taller).
    EXPECT_NEAR(words[1].yMin - words[0].yMin, 4 * kMm, 0.5);
}

TEST_F(PdfDocumentTest, ALongPathWrapsAndAllOfItComesBack)
{
    // The loop stops at 406 characters: 10 to begin with, ten pieces of 28 and four of 29 with
    // two-digit numbers.
    std::string path = "/home/user";
    for (int i = 0; path.size() < 400; ++i)
        path += "/folder_without_any_spaces_" + std::to_string(i);
    PdfDocument doc = Report();
    doc.WriteXml("<p><br />" + path + "\n<br />after</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));

    const auto lines = pdftest::TextLines(Out());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "after");
    std::string joined;
    // The last line is "after", so all the others belong to the path. They are joined with nothing
    // between them, so a character lost or added at a break makes the comparison fail.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        joined += lines[i];
    EXPECT_EQ(joined, path);
    for (const auto& word : pdftest::Words(Out()))
    {
        EXPECT_GE(word.xMin, 20 * kMm - 1) << word.text;
        EXPECT_LE(word.xMax, (210 - 20) * kMm + 1) << word.text;
    }
}

// Pango marks a break inside a word with a hyphen that the name does not have. The
// text layer keeps the hyphen out (it belongs to the letter before it), so count what
// is drawn: one glyph per character, no more. (No "f" before "f", "i" or "l": a
// ligature would draw two characters as one glyph.)
TEST_F(PdfDocumentTest, ANameBrokenInsideAWordGetsNoHyphen)
{
    // Five repeats of 62 characters after the first 13 give 323, with no blank or slash in the
    // long part, so the breaks must fall inside the word.
    std::string name = "/srv/archive/";
    while (name.size() < 300)
        name += "quarterlystatementsoftheexternalauditorsandthesupervisoryboard";
    PdfDocument doc = Report();
    doc.WriteXml("<p>" + name + "</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));

    const auto lines = pdftest::TextLines(Out());
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    EXPECT_EQ(joined, name);
    int status = -1;
    const std::string svg = testfiles::RunCommand("pdftocairo -svg " + Out() + " - ", &status);
    ASSERT_EQ(status, 0);
    std::size_t glyphs = 0;
    // Each glyph drawn is a use element in the SVG, so this counts hyphens that the text layer
    // hides. Searching on from at + 1 keeps a match from being counted twice.
    for (std::size_t at = svg.find("<use xlink:href=\"#glyph"); at != std::string::npos;
         at = svg.find("<use xlink:href=\"#glyph", at + 1))
        ++glyphs;
    EXPECT_EQ(glyphs, name.size());
}

TEST_F(PdfDocumentTest, PagesBreakAtTheBottomMarginAndKeepTheOrder)
{
    PdfDocument doc = Report();
    std::vector<std::string> expected;
    // Each fragment is a break and then a text without blanks: two lines, but one word. So the
    // word list can be compared directly with the expected list.
    for (int i = 0; i < 300; ++i)
    {
        expected.push_back("line" + std::to_string(i));
        doc.WriteXml("<br />" + expected.back());
    }
    ASSERT_TRUE(doc.SaveAsFile(Out()));

    const auto words = pdftest::Words(Out());
    std::vector<std::string> texts;
    int pages = 0;
    for (const auto& word : words)
    {
        texts.push_back(word.text);
        pages = std::max(pages, word.page);
        // Text may reach down to 297 - 20 = 277 mm. With the 15 mm top margin that leaves 262 mm,
        // or 65 whole lines of 4 mm, so 600 lines need at least 600 / 65 + 1 = 10 pages in integer
        // arithmetic.
        EXPECT_LE(word.yMax, (297 - 20) * kMm) << word.text;
        EXPECT_GE(word.yMin, 15 * kMm - 0.5) << word.text;
    }
    EXPECT_EQ(texts, expected);
    // 600 lines of at least 4 mm on 262 mm of each page.
    EXPECT_GE(pages, 600 / (262 / 4) + 1);
    // The highest page with a word on it must also be the page count, so no empty page follows the
    // text.
    EXPECT_EQ(pdftest::Info(Out())["Pages"], std::to_string(pages));
}

// A group as the PDF result writes it, after `fillers` one-line paragraphs: for some
// of the counts its checksum line (two lines in portrait) meets the foot of the page.
class PdfGroupAtPageFoot : public PdfDocumentTest, public testing::WithParamInterface<int>
{
};

TEST_P(PdfGroupAtPageFoot, ChecksumLineStaysWithItsDigestAndFirstPath)
{
    const std::string digest = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    PdfDocument doc = Report();
    for (int i = 0; i < GetParam(); ++i)
        doc.WriteXml("<p>filler" + std::to_string(i) + "</p>");
    doc.WriteXml("<p><br /><b>Checksum (SHA256): " + digest + ", File Size: 5\n</b><br />/tmp/first\n"
                 "<br />/tmp/second\n</p>");
    ASSERT_TRUE(doc.SaveAsFile(Out()));

    // Words are split at blanks, so the digest is found with its comma attached.
    std::map<std::string, int> pageOf;
    for (const auto& word : pdftest::Words(Out()))
        pageOf[word.text] = word.page;
    // All three words must be present before pages are compared: operator[] gives page 0 for a
    // missing word, and two missing words would seem to share a page.
    ASSERT_EQ(pageOf.count("Checksum") + pageOf.count(digest + ",") + pageOf.count("/tmp/first"), 3u);
    EXPECT_EQ(pageOf["Checksum"], pageOf[digest + ","]);
    EXPECT_EQ(pageOf["Checksum"], pageOf["/tmp/first"]);
}

// Range leaves out its end, so this runs 52 to 67 fillers. A page holds at most 65 lines of 4 mm,
// so the group's start moves from above the foot of the first page past it.
INSTANTIATE_TEST_SUITE_P(Fillers, PdfGroupAtPageFoot, testing::Range(52, 68));

class PdfInvalidFragment : public PdfDocumentTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(PdfInvalidFragment, IsLoggedAndLeftOutAndTheNextOneRenders)
{
    PdfDocument doc = Report();
    {
        testsupport::LogCapture log;
        doc.WriteXml("<p>before</p>");
        doc.WriteXml(GetParam());
        doc.WriteXml("<p>after</p>");
        // The whole list is compared, so the invalid fragment must log exactly one error and its
        // valid neighbours none.
        EXPECT_EQ(log.At(wxLOG_Error), std::vector<std::string>{"PdfDocument::WriteXml: Markup invalid."});
    }
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    EXPECT_EQ(pdftest::TextLines(Out()), (std::vector<std::string>{"before", "after"}));
}

// Each fragment contains MARKER, so any part of it that was still rendered would show up among the
// text lines.
INSTANTIATE_TEST_SUITE_P(Markup, PdfInvalidFragment,
                         testing::Values("<p>MARKER", "<p><b>MARKER</p></b>", "<p>MARKER & co</p>",
                                         "<p><i>MARKER</i></p>", "MARKER<br>", "<p>MARKER &bogus;</p>"));

TEST_F(PdfDocumentTest, NothingTouchesTheDiskBeforeSaving)
{
    PdfDocument doc = Report();
    doc.WriteXml("<p>text</p>");
    // The -A option also lists names that begin with a dot, so a hidden temporary file would be
    // noticed.
    EXPECT_EQ(testfiles::RunCommand("ls -A " + tmp.Path()), "");
    ASSERT_TRUE(doc.SaveAsFile(Out()));
    EXPECT_TRUE(testfiles::Exists(Out()));
}

TEST_F(PdfDocumentTest, SavingIntoAMissingFolderFailsAndLeavesNoFile)
{
    PdfDocument doc = Report();
    doc.WriteXml("<p>text</p>");
    testsupport::LogCapture log;
    EXPECT_FALSE(doc.SaveAsFile(tmp / "missing/out.pdf"));
    EXPECT_FALSE(testfiles::Exists(tmp / "missing"));
    // The failure is told by the return value alone; SaveAsFile itself logs nothing here.
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(PdfDocumentTest, AFailedWriteReportsFalse)
{
    PdfDocument doc = Report();
    doc.WriteXml("<p>text</p>");
    // On Linux /dev/full can be opened, but writing to it fails as on a full disk. Afterwards it
    // must still exist: cleaning up after a failed save must not remove it.
    EXPECT_FALSE(doc.SaveAsFile("/dev/full"));
    EXPECT_TRUE(testfiles::Exists("/dev/full"));
}

// Saving one long group took most of a minute: the abort check runs between lines.
TEST_F(PdfDocumentTest, AnAbortStopsTheSaveInsideOneParagraph)
{
    std::string paragraph = "<p>";
    for (int i = 0; i < 1000; ++i)
        paragraph += "<br />/tmp/path" + std::to_string(i) + "\n";
    PdfDocument doc = Report();
    doc.WriteXml(paragraph + "</p>");
    int asked = 0;
    // The first 100 calls answer no and the 101st yes. A count of exactly 101 shows that the check
    // is not called again after that, and with a single paragraph it must have been called within
    // it.
    doc.SetAbortCheck([&asked] { return ++asked > 100; });
    EXPECT_FALSE(doc.SaveAsFile(Out()));
    EXPECT_EQ(asked, 101);
    EXPECT_FALSE(testfiles::Exists(Out()));
}

// A cancel that comes while the file is being finished is not lost.
TEST_F(PdfDocumentTest, AnAbortAfterTheLastLineLeavesNoFile)
{
    PdfDocument doc = Report();
    for (int i = 0; i < 10; ++i)
        doc.WriteXml("<p>line " + std::to_string(i) + "</p>");
    int asked = 0;
    // Ten lines use up the ten "no" answers, so the eleventh call can only come after the last
    // line. It must still make the save fail.
    doc.SetAbortCheck([&asked] { return ++asked > 10; });
    EXPECT_FALSE(doc.SaveAsFile(Out()));
    EXPECT_EQ(asked, 11);
    EXPECT_FALSE(testfiles::Exists(Out()));
}

TEST_F(PdfDocumentTest, AnAbortedSaveLeavesNoFile)
{
    PdfDocument doc = Report();
    // Here the lines are separate paragraphs, so the check must also run from one paragraph to the
    // next.
    for (int i = 0; i < 300; ++i)
        doc.WriteXml("<p>line " + std::to_string(i) + "</p>");
    int asked = 0;
    doc.SetAbortCheck([&asked] { return ++asked > 100; });
    EXPECT_FALSE(doc.SaveAsFile(Out()));
    EXPECT_EQ(asked, 101);  // it stopped at the first "yes"
    EXPECT_FALSE(testfiles::Exists(Out()));
}
} // namespace
