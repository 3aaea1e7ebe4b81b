// SPDX-License-Identifier: MIT
// Names that the file system allows but that are not plain text: each one must reach
// every result format as an entry a reader can find, and the run must succeed.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/EngineFixture.h"
#include "tests/support/ReadBack.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
struct OddName
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, so a label cannot hold a blank.
    const char* label;
    std::string bytes;
    std::string plain;    // as CSV and text results show it
    std::string visible;  // as HTML and PDF results show it
};

const OddName kNames[] = {
    {"AboveUnicode", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", "\\xF5\\x80\\x80\\x80"},
    {"JustAboveUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
    {"FiveBytes", "\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80", "\\xF8\\x88\\x80\\x80\\x80"},
    {"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
    {"Noncharacter", "\xEF\xBF\xBE", "\xEF\xBF\xBE", "\\uFFFE"},
    {"Tab", "tab\there", "tab\there", "tab\\u0009here"},
    {"Newline", "new\nline", "new\nline", "new\\u000Aline"},
    {"StartOfHeading", "\x01one", "\x01one", "\\u0001one"},
    {"RightToLeftOverride", "invoice\xE2\x80\xAEtxt.exe", "invoice\xE2\x80\xAEtxt.exe", "invoice\\u202Etxt.exe"},
    {"TwoSpaces", "two  spaces.txt", "two  spaces.txt", "two  spaces.txt"},
};

// A browser shows each blank of a run; an HTML parser reads the later ones as U+00A0.
std::string AsHtmlReads(const std::string& visible)
{
    std::string read;
    // The test looks at the last byte already written, not at the input, so "two  spaces.txt"
    // keeps its first blank and gets the bytes C2 A0 for the second.
    for (char c : visible)
        read += c == ' ' && !read.empty() && read.back() == ' ' ? "\xC2\xA0" : std::string(1, c);
    return read;
}

// pdftotext gives a run of blanks back as one, whatever the page draws.
std::string AsPdfTextReads(const std::string& visible)
{
    std::string read;
    // A blank is dropped only when the text kept so far ends in one, so "two  spaces.txt" is
    // looked for as "two spaces.txt".
    for (char c : visible)
        if (!(c == ' ' && !read.empty() && read.back() == ' '))
            read += c;
    return read;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search goes on one byte after the last match, not behind its end, so overlapping matches
    // count. The patterns for a path begin and end with a line break, and two equal lines in a row
    // share one: "\nx\nx\n" holds "\nx\n" twice. Skipping whole matches would miss the repeated
    // entry.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// OddName. It keeps the raw bytes of a name out of the test output.
void PrintTo(const OddName& name, std::ostream* os)
{
    *os << name.label;
}

class OddNameTest : public EngineTest, public testing::WithParamInterface<std::tuple<OddName, std::string>>
{
};

TEST_P(OddNameTest, EveryEntryIsInTheResult)
{
    const OddName& name = std::get<0>(GetParam());
    const std::string& format = std::get<1>(GetParam());
    // Equal content puts all three files in one group, so the odd name is listed next to two
    // ordinary ones that must come through unharmed.
    for (const std::string& file : {std::string("a"), std::string("b"), name.bytes})
        WriteFile(Tree() + "/" + file, "same");
    const std::string out = Out("result." + format);

    const auto result = Run(out);
    ASSERT_TRUE(testfiles::IsSummary(result.outcome, 3, 3));

    const std::string text = testfiles::ReadFile(out);
    const std::string digest = Sha256Hex("same");
    if (format == "csv")
    {
        // The size is padded to ten digits, and "same" has 4 bytes. The folder is a column of its
        // own, so this start of a line is the same for each of the three files.
        EXPECT_EQ(Count(text, digest + ",0000000004,\"" + Tree() + "\","), 3u) << text;
        for (const std::string& shown : {std::string("a"), std::string("b"), name.plain})
            EXPECT_EQ(Count(text, ",\"" + shown + "\"\n"), 1u) << text;
    }
    else if (format == "txt")
    {
        for (const std::string& shown : {std::string("a"), std::string("b"), name.plain})
            EXPECT_EQ(Count(text, "\n" + Tree() + "/" + shown + "\n"), 1u) << text;
    }
    else if (format == "htm")
    {
        // The reader decodes strictly: a page that is not UTF-8 fails here.
        const std::string read = testfiles::HtmlReportText(out);
        // A fatal failure inside a helper ends only the helper. Without this stop the checks below
        // would run on whatever text it returned.
        ASSERT_FALSE(HasFailure());
        EXPECT_NE(read.find("group\tChecksum (SHA256): " + digest), std::string::npos) << read;
        for (const std::string& shown : {std::string("a"), std::string("b"), AsHtmlReads(name.visible)})
            EXPECT_EQ(Count(read, "path\t" + Tree() + "/" + shown + "\n"), 1u) << read;
    }
    else
    {
        const std::string read = testfiles::PdfText(out);
        ASSERT_FALSE(HasFailure());
        // The three files form one group, so their digest is printed once and not per file.
        EXPECT_EQ(Count(read, digest), 1u) << read;
        for (const std::string& shown : {std::string("a"), std::string("b"), AsPdfTextReads(name.visible)})
            EXPECT_EQ(Count(read, "\n" + Tree() + "/" + shown + "\n"), 1u) << read;
    }
}

// Ten names by four formats give 40 tests. The last branch of the test takes any format it has not
// named to be PDF, so a further format here needs a branch there.
INSTANTIATE_TEST_SUITE_P(Formats, OddNameTest,
                         testing::Combine(testing::ValuesIn(kNames),
                                          testing::Values(std::string("csv"), std::string("txt"),
                                                          std::string("htm"), std::string("pdf"))),
                         [](const testing::TestParamInfo<OddNameTest::ParamType>& info) {
                             // Joins label and format, as in "Tab_csv", which keeps the names of
                             // the combinations distinct.
                             return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param);
                         });

// Pairs of names that escaping alone would show alike: a name that literally holds what
// another's escape reads. The run lists all of them in one group.
const OddName kLookalikes[] = {
    {"LiteralHexEscape", "x\\xFF", "x\\\\xFF", "x\\\\xFF"},
    {"ByteFF", "x\xFF", "x\\xFF", "x\\xFF"},
    {"LiteralUnicodeEscape", "y\\u001B", "y\\\\u001B", "y\\\\u001B"},
    {"Escape", "y\x1B", "y\x1B", "y\\u001B"},
    {"LiteralLineFeedEscape", "n\\u000Al", "n\\\\u000Al", "n\\\\u000Al"},
    {"LineFeed", "n\nl", "n\nl", "n\\u000Al"},
    {"TwoBackslashes", "a\\\\b", "a\\\\\\b", "a\\\\\\b"},
    {"OneBackslash", "a\\b", "a\\b", "a\\b"},
};

class LookalikeNamesTest : public EngineTest, public testing::WithParamInterface<std::string>
{
};

TEST_P(LookalikeNamesTest, EachNameShowsOnceAndApart)
{
    const std::string& format = GetParam();
    // The table expects a backslash to be doubled only where it would otherwise be misread. The
    // byte FF after an x shows as x\xFF, so the name that literally holds those five characters
    // must show as x\\xFF. In a\b nothing can be misread and the backslash stays single, while
    // a\\b shows with three, so that it differs from both a\b and its own doubling.
    for (const OddName& name : kLookalikes)
        WriteFile(Tree() + "/" + name.bytes, "same");
    const std::string out = Out("result." + format);
    // Both numbers are the length of kLookalikes, as all its files hold the same bytes; a new
    // entry there changes them.
    ASSERT_TRUE(testfiles::IsSummary(Run(out).outcome, 8, 8));

    const std::string text = testfiles::ReadFile(out);
    const std::string read = format == "htm"   ? testfiles::HtmlReportText(out)
                             : format == "pdf" ? testfiles::PdfText(out)
                                               : text;
    ASSERT_FALSE(HasFailure());
    for (const OddName& name : kLookalikes)
    {
        if (format == "csv")
            EXPECT_EQ(Count(read, ",\"" + name.plain + "\"\n"), 1u) << name.label << "\n" << read;
        else if (format == "txt")
            EXPECT_EQ(Count(read, "\n" + Tree() + "/" + name.plain + "\n"), 1u) << name.label << "\n" << read;
        else if (format == "htm")
            EXPECT_EQ(Count(read, "path\t" + Tree() + "/" + name.visible + "\n"), 1u) << name.label << "\n" << read;
        else if (format == "pdf")
            EXPECT_EQ(Count(read, "\n" + Tree() + "/" + name.visible + "\n"), 1u) << name.label << "\n" << read;
        else
        {
            // The shown path, and the exact bytes whenever the shown path is not the name.
            const std::string path = Tree() + "/" + name.bytes;
            const std::string shown = Tree() + "/" + name.plain;
            // For "Escape" the plain form is the name itself, so the line ends in "-". For
            // "ByteFF" the shown name is the escape and the real path follows in hexadecimal.
            // Hexadecimal also keeps line breaks in a name from splitting the line.
            const std::string line = "file 0 " + Sha256Hex("same") + " 4 " + Hex(shown) + " " +
                                     (shown == path ? std::string("-") : Hex(path));
            const std::vector<std::string> lines = ReadJsonResult(out);
            // Compares whole lines, where Count would also accept a line that merely contains this
            // one.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << name.label << "\n" << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LookalikeNamesTest,
                         testing::Values(std::string("csv"), std::string("txt"), std::string("htm"),
                                         std::string("pdf"), std::string("json")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
