// SPDX-License-Identifier: MIT
// The markup dialect of PdfDocument::WriteXml, parsed into styled paragraphs.
#include <cstdio>

#include <gtest/gtest.h>

#include "Common/PdfMarkup.h"

namespace
{
// Paragraphs as "L|text|[start,end)b s12 #ff0000" lines: alignment, text, style runs.
std::string Describe(const std::vector<PdfParagraph>& paragraphs)
{
    std::string out;
    for (const PdfParagraph& p : paragraphs)
    {
        // The alignment's number picks the letter, so the enum has to keep the order left, center,
        // right, justify, counted from 0.
        out += "LCRJ"[static_cast<int>(p.align)];
        out += "|" + p.text + "|";
        for (const PdfStyleRun& run : p.runs)
        {
            char colour[16] = "";
            // A negative rgb means that no colour was set, so black (0) can still be shown. %06x
            // keeps leading zeros: 0x00ff00 prints as #00ff00.
            if (run.style.rgb >= 0)
                std::snprintf(colour, sizeof colour, " #%06x", static_cast<unsigned>(run.style.rgb));
            char size[16] = "";
            // A size of 0 or less means none was set. %g drops needless zeros, giving s12 and
            // s8.5.
            if (run.style.sizePt > 0)
                std::snprintf(size, sizeof size, " s%g", run.style.sizePt);
            out += "[" + std::to_string(run.start) + "," + std::to_string(run.end) + ")" +
                   (run.style.bold ? "b" : "") + size + colour;
        }
        out += "\n";
    }
    return out;
}

struct ValidCase
{
    const char* markup;
    // What Describe() must return for the markup; an empty string means no paragraphs at all.
    const char* paragraphs;
};

class ValidMarkup : public testing::TestWithParam<ValidCase>
{
};

TEST_P(ValidMarkup, GivesTheseParagraphs)
{
    std::vector<PdfParagraph> out;
    ASSERT_TRUE(ParsePdfMarkup(GetParam().markup, out));
    EXPECT_EQ(Describe(out), GetParam().paragraphs);
}

// In the "sum" case the text is "\nsum \npath ": the break is at 0 and the bold part, with its
// line end turned into a blank, fills 1 to 4, hence [1,5)b. Text without a style has no run, an
// inner font keeps the outer colour, and neighbours of equal style share one run, as in [0,2)b.
// Elements without content leave nothing behind.
INSTANTIATE_TEST_SUITE_P(
    Dialect, ValidMarkup,
    testing::Values(
        ValidCase{"", ""}, ValidCase{"<p></p>", ""}, ValidCase{"plain", "L|plain|\n"},
        // A paragraph's last break only ends its line; a break alone is one empty line.
        ValidCase{"<br />", "L||\n"}, ValidCase{"<br/><br />", "L|\n|\n"},
        ValidCase{"<p>a<br />b<br /></p>", "L|a\nb|\n"},
        // Line ends and tabs in text are blanks.
        ValidCase{"<p>a\nb\r\tc\n</p>", "L|a b  c |\n"},
        ValidCase{"<p align=\"center\">c</p><p align='right'>r</p><p align=\"justify\">j</p><p align=\"left\">l</p>",
                  "C|c|\nR|r|\nJ|j|\nL|l|\n"},
        ValidCase{"x<p>y</p>z", "L|x|\nL|y|\nL|z|\n"},
        ValidCase{"<p>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x20AC;</p>", "L|&<>\"'AB\xE2\x82\xAC|\n"},
        ValidCase{"<p>a > b</p>", "L|a > b|\n"},
        ValidCase{"<p><br /><b>sum\n</b><br />path\n</p>", "L|\nsum \npath |[1,5)b\n"},
        ValidCase{"<p align=\"center\"><font size=\"12\"><b>top</b></font></p>", "C|top|[0,3)b s12\n"},
        ValidCase{"<p><font color=\"red\">r<font size=\"8.5\">s</font></font>t</p>",
                  "L|rst|[0,1) #ff0000[1,2) s8.5 #ff0000\n"},
        ValidCase{"<font color=\"#00ff00\">g</font>", "L|g|[0,1) #00ff00\n"},
        ValidCase{"<b>a</b><b>b</b>", "L|ab|[0,2)b\n"},
        ValidCase{"<b/><font size=\"9\" /><p/>t", "L|t|\n"},
        ValidCase{"<p\n align = \"center\" >t</p >", "C|t|\n"},
        ValidCase{"<p>Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC</p>", "L|Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC|\n"}));

class InvalidMarkup : public testing::TestWithParam<const char*>
{
};

TEST_P(InvalidMarkup, IsRejectedWhole)
{
    // The list starts with one known paragraph, so a parser that clears it or adds to it before
    // finding the error is caught.
    std::vector<PdfParagraph> out(1);
    out[0].text = "kept";
    EXPECT_FALSE(ParsePdfMarkup(GetParam(), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "kept");
}

// Beside wrong nesting and unknown tags or attributes, these cover the limits of the dialect:
// names are case-sensitive, br must be closed, and values need quotes. References to 0, to a
// surrogate or beyond 0x10FFFF are refused, and so are noncharacters, also when written as raw
// UTF-8: the two byte strings are U+FFFF and U+10FFFE.
INSTANTIATE_TEST_SUITE_P(
    Dialect, InvalidMarkup,
    testing::Values("<p>open", "text</p>", "<p><b>x</p></b>", "<b>x</font>", "<p><p>x</p></p>", "<br>", "</br>",
                    "<i>x</i>", "<P>x</P>", "<table>x</table>", "</td>", "<p>a & b</p>", "<p>&nbsp;</p>",
                    "<p>&amp</p>", "<p>&#0;</p>", "<p>&#xD800;</p>", "<p>&#x110000;</p>", "<p>&#x;</p>",
                    "<p>&#xFFFE;</p>", "<p>&#xFDD0;</p>", "<p>\xEF\xBF\xBF</p>", "<p>\xF4\x8F\xBF\xBE</p>",
                    "<p>a < b</p>", "<p align=\"middle\">x</p>", "<p class=\"x\">y</p>", "<p align=center>x</p>",
                    "<p align=\"center\"align=\"left\">x</p>", "<font size=\"big\">x</font>",
                    "<font size=\"0\">x</font>", "<font color=\"nocolour\">x</font>", "<b x=\"1\">y</b>",
                    "<br x=\"1\"/>", "<!-- c -->", "<p", "<>", "<p align=\"left>x</p>"));
} // namespace
