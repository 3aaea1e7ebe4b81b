// SPDX-License-Identifier: MIT
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/log.h>

#include "Common/HTMLReportFile.h"
#include "tests/html/HouseStyleHead.h"
#include "tests/support/TestFiles.h"

namespace
{
// Drives HTMLReportFile on files in a temporary folder and compares the exact bytes that reach the
// disk. Each OperationCase pairs a callback working on an opened writer with the text it must
// leave, and each HeaderCase gives the fields of a page head whose expected text comes from
// htmltest::Head. The single tests cover default fields, file naming, truncation, a failed open
// and text that cannot be encoded. A file is read back after its writer has closed it, either
// through WriteFooter or by going out of scope.
struct OperationCase
{
    const char* name;
    std::function<void(HTMLReportFile&)> operations;
    std::string expected;
};

class HTMLReportFileOperations : public testing::TestWithParam<OperationCase>
{
};

TEST_P(HTMLReportFileOperations, WritesExactly)
{
    testfiles::TempDir dir;
    const std::string path = dir / "page.htm";
    {
        // The inner scope ends the writer before the file is read. Rows that do not call
        // WriteFooter leave it open, and their output could still sit in a buffer.
        HTMLReportFile html(path);
        ASSERT_TRUE(html.IsOpened());
        GetParam().operations(html);
        if (html.IsOpened())  // WriteFooter closes it
        {
            EXPECT_FALSE(html.Error());
        }
    }
    EXPECT_EQ(testfiles::ReadFile(path), GetParam().expected);
}

// The rows skip WriteHeader, so expected holds just the bytes of the calls themselves. Destroying
// the writer adds nothing: a paragraph left open stays an opening tag without its closing one.
const OperationCase kOperationCases[] = {
    {"ParagraphWithoutAttributes", [](HTMLReportFile& h) { h.StartParagraph("", ""); }, "<p>"},
    {"ParagraphClassBeforeStyle", [](HTMLReportFile& h) { h.StartParagraph("mid", "color:red"); },
     "<p class=\"mid\" style=\"color:red\">"},
    {"ParagraphClassOnly", [](HTMLReportFile& h) { h.StartParagraph("note", ""); }, "<p class=\"note\">"},
    {"ParagraphStyleOnly", [](HTMLReportFile& h) { h.StartParagraph("", "margin:0"); }, "<p style=\"margin:0\">"},
    {"ParagraphClosesOpenOne",
     [](HTMLReportFile& h) {
         h.StartParagraph("", "");
         // The second start closes the first paragraph, so the closing tag and its line end come
         // from this call.
         h.StartParagraph("", "");
     },
     "<p></p>\n<p>"},
    {"EndParagraphWithNoneOpen", [](HTMLReportFile& h) { h.EndParagraph(); }, ""},
    {"EndParagraphClosesOnce",
     [](HTMLReportFile& h) {
         h.StartParagraph("", "");
         h.EndParagraph();
         // Nothing is open any more, so this call writes nothing and the closing tag appears once.
         h.EndParagraph();
     },
     "<p></p>\n"},
    {"LineBreakZero", [](HTMLReportFile& h) { h.LineBreak(0); }, ""},
    {"LineBreakNegative", [](HTMLReportFile& h) { h.LineBreak(-1); }, ""},
    {"LineBreakTwo", [](HTMLReportFile& h) { h.LineBreak(2); }, "<br>\n<br>\n"},
    {"PlainText", [](HTMLReportFile& h) { h.WriteText("a & b", false); }, "a & b"},
    {"BoldText", [](HTMLReportFile& h) { h.WriteText("x\n", true); }, "<b>x\n</b>"},
    {"EmptyText", [](HTMLReportFile& h) { h.WriteText("", false); }, ""},
    {"HeadingWithoutStyle", [](HTMLReportFile& h) { h.Heading("Folder", 3, ""); }, "<h3>Folder</h3>\n"},
    {"HeadingWithStyle", [](HTMLReportFile& h) { h.Heading("T", 2, "color:blue"); },
     "<h2 style=\"color:blue\">T</h2>\n"},
    {"HeadingEndsParagraphSilently",
     [](HTMLReportFile& h) {
         h.StartParagraph("", "");
         // The heading ends the paragraph in the writer's own state but writes no closing tag. The
         // next StartParagraph therefore finds nothing to close and writes just its opening tag.
         h.Heading("H", 3, "");
         h.StartParagraph("", "");
     },
     "<p><h3>H</h3>\n<p>"},
    {"FooterLeavesParagraphOpen",
     [](HTMLReportFile& h) {
         h.StartParagraph("", "");
         h.WriteFooter();
     },
     "<p>" + htmltest::kFooter},
};

INSTANTIATE_TEST_SUITE_P(Operations, HTMLReportFileOperations, testing::ValuesIn(kOperationCases),
                         [](const testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

struct HeaderCase
{
    const char* name;
    const char* title;
    const char* generator;
    const char* background;
};

class HTMLReportFileHeader : public testing::TestWithParam<HeaderCase>
{
};

// Fields go into the head as they stand: escaping is the caller's business.
TEST_P(HTMLReportFileHeader, EmptyPageIsHeadAndFooter)
{
    const HeaderCase& c = GetParam();
    testfiles::TempDir dir;
    const std::string path = dir / "page.htm";
    HTMLReportFile html(path);
    ASSERT_TRUE(html.IsOpened());
    // The fields must be set before WriteHeader, which puts their current values into the page.
    html.m_title = c.title;
    html.m_generator = c.generator;
    html.WriteHeader(c.background);
    html.WriteFooter();
    // The footer closes the file, so it can be read below while the writer object still exists.
    EXPECT_FALSE(html.IsOpened());
    EXPECT_EQ(testfiles::ReadFile(path), htmltest::Head("page.htm", c.title, c.generator, c.background) +
                                             htmltest::kFooter);
}

// An empty field still keeps its separators in the title element: the second row gives "page.htm -
// - Gen", with two spaces where the title would be. The heading line, in contrast, disappears with
// an empty title.
const HeaderCase kHeaderCases[] = {
    {"Typical", "Results", "Twinlode Version 1.1", "#ffffff"},
    {"EmptyTitleHasNoH1", "", "Gen", "#000000"},
    {"EmptyGenerator", "T", "", "white"},
    {"TextInsertedUnescaped", "A & <B>", "x\"y", "#123"},
};

INSTANTIATE_TEST_SUITE_P(Header, HTMLReportFileHeader, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(HTMLReportFile, DefaultTitleAndEmptyGenerator)
{
    testfiles::TempDir dir;
    const std::string path = dir / "report.html";
    HTMLReportFile html(path);
    html.WriteHeader("#ffffff");
    html.WriteFooter();
    EXPECT_EQ(testfiles::ReadFile(path),
              htmltest::Head("report.html", "HTML REPORT FORMAT", "", "#ffffff") + htmltest::kFooter);
}

TEST(HTMLReportFile, FileNameIsTheNormalizedNameOnly)
{
    testfiles::TempDir dir;
    // The folder exists so that the path can be opened even if its ".." is resolved by the system
    // and not beforehand.
    testfiles::MakeDirs(dir / "sub");
    HTMLReportFile html(dir / "sub/../out.page.htm");
    EXPECT_TRUE(html.IsOpened());
    // Just the last path part is kept, with both of its dots.
    EXPECT_EQ(html.m_fileName, "out.page.htm");
    EXPECT_EQ(html.m_title, "HTML REPORT FORMAT");
    EXPECT_TRUE(html.m_generator.empty());
}

TEST(HTMLReportFile, TruncatesAnExistingFile)
{
    testfiles::TempDir dir;
    const std::string path = dir / "page.htm";
    // The old text is longer than the five bytes written next, so writing over it without
    // truncation would leave a visible tail.
    testfiles::WriteFile(path, "old content that is longer");
    {
        HTMLReportFile html(path);
        html.LineBreak(1);
    }
    EXPECT_EQ(testfiles::ReadFile(path), "<br>\n");
}

TEST(HTMLReportFile, UnopenableFileIsNotOpened)
{
    testfiles::TempDir dir;
    wxLogNull quiet;  // the file layer reports the failed open itself
    HTMLReportFile html(dir / "missing/page.htm");
    EXPECT_FALSE(html.IsOpened());
    // A failed open must not create the missing folder as a side effect.
    EXPECT_FALSE(testfiles::Exists(dir / "missing"));
}
} // namespace

namespace
{
// A text that UTF-8 cannot hold (here a code point above U+10FFFF) is refused by the
// encoder; wxFFile::Error() alone would not tell, and the page would lack that text.
TEST(HTMLReportFile, ATextTheEncoderRefusesIsAnError)
{
    testfiles::TempDir dir;
    HTMLReportFile html(dir / "page.htm");
    ASSERT_TRUE(html.IsOpened());
    html.WriteText("before", false);
    // Shows that the error seen later comes from the refused text and not from earlier writing.
    EXPECT_FALSE(html.Error());
    {
        // The toolkit asserts on the way; that the writer notices is the point here.
        const wxAssertHandler_t handler = wxSetAssertHandler(nullptr);
        html.WriteText(wxString(wxUniChar(0x140000)), false);
        // The handler is global to the process, so it goes back at once to keep assertions working
        // for later code.
        wxSetAssertHandler(handler);
    }
    EXPECT_TRUE(html.Error());
    wxLogNull quiet;
    // The error sticks: the footer reports failure although its own text can be encoded.
    EXPECT_FALSE(html.WriteFooter());
}
} // namespace
