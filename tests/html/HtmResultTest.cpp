// SPDX-License-Identifier: MIT
// The HTML result page, written from a result model and by real runs: the exact bytes,
// escaping of outside texts, and whether browsers' parsers read the groups and paths back.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Common/FileNameBytes.h"
#include "tests/html/HouseStyleHead.h"
#include "tests/support/ReadBack.h"
#include "tests/support/ResultFiles.h"
#include "tests/support/RunWorker.h"
#include "tests/support/TestFiles.h"

namespace
{
using testfiles::kBom;
// Produces result pages, by searching small files in a temporary folder or straight from a result
// model, and checks what was written. HtmJob prepares a job, and GroupStart and PathLine build the
// body pieces that go between htmltest::Head and kFooter. The title cases use PageOf and need no
// search, while the HtmResultHostile fixture runs one search before each of its tests and keeps
// the page as text and as a copy on disk. Pages are compared as bytes, passed to tidy, or read
// back through a parser. The last tests make the output fail and look at the outcome and its
// logged errors.
const std::string kAbc = testfiles::Sha256Hex("abc");
const std::string kA = testfiles::Sha256Hex("a");
const std::string kSame = testfiles::Sha256Hex("same");
const std::string kVersion = "Twinlode Version 1.1";

// Creates the "out" folder first, because a run whose output folder is missing fails. The report
// lies beside the "in" folder that the tests search, so it is not among the files found.
SearchJob HtmJob(const testfiles::TempDir& dir, const std::string& start, const std::string& outputName)
{
    testfiles::MakeDirs(dir / "out");
    return testfiles::JobFor(start, dir / ("out/" + outputName));
}

// The paragraph is left open because the path lines follow inside it. The line end after the size
// belongs before the closing bold tag.
std::string GroupStart(const std::string& digest, const std::string& size)
{
    return "<p><br>\n<b>Checksum (SHA256): " + digest + ", File Size: " + size + "\n</b>";
}

// The break comes before the path, not after it. The path must already be in the form the page
// shows, escapes included.
std::string PathLine(const std::string& path) { return "<br>\n" + path + "\n"; }

TEST(HtmResult, TwoGroupsByteForByte)
{
    testfiles::TempDir dir;
    const std::string in = dir / "in";
    testfiles::WriteFile(in + "/abc-1.txt", "abc");
    testfiles::WriteFile(in + "/abc-2.txt", "abc");
    testfiles::WriteFile(in + "/a-1.txt", "a");
    testfiles::WriteFile(in + "/a-2.txt", "a");
    testfiles::WriteFile(in + "/sub/a-3.txt", "a");
    // Its 11 bytes match no other file's size, so it is one of the six files but not one of the
    // five in groups.
    testfiles::WriteFile(in + "/lonely.txt", "unique size");
    const SearchJob job = HtmJob(dir, in, "report.htm");

    const testfiles::RunResult run = testfiles::RunJob(job);

    EXPECT_TRUE(testfiles::IsSummary(run.outcome, 6, 5));
    // The group of 3-byte files comes before the group of 1-byte files, although it has fewer
    // members. The first paragraph is closed before the second group starts, while the last one
    // stays open up to the footer.
    const std::string expected = kBom + htmltest::Head("report.htm", "Twinlode", kVersion, "#ffffff") + "<h3>" +
                                 in + "</h3>\n" + GroupStart(kAbc, "3") + PathLine(in + "/abc-1.txt") +
                                 PathLine(in + "/abc-2.txt") + "</p>\n" + GroupStart(kA, "1") +
                                 PathLine(in + "/a-1.txt") + PathLine(in + "/a-2.txt") +
                                 PathLine(in + "/sub/a-3.txt") + htmltest::kFooter;
    EXPECT_EQ(testfiles::ReadFile(FileNameToBytes(job.outputFile)), expected);
}

// The page of two files of `size` bytes in one group, written from a result model.
std::string PageOf(const testfiles::TempDir& dir, std::uint64_t size, bool useFilespec = false,
                   const std::string& filespec = "")
{
    testfiles::ResultFacts facts;
    facts.job.outputFile = dir / "report.htm";
    facts.job.useFilespec = useFilespec;
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so a filespec passed in
    // here has to be valid.
    facts.job.filespec = wxString::FromUTF8(filespec);
    facts.startFolder = "/in";
    // Names and sizes come from these two rows, with no search before the page is written. Both
    // rows carry the same size, as members of one group must.
    EXPECT_TRUE(testfiles::WriteResult(facts, testfiles::ResultModel({{"/in", "a", 1, size}, {"/in", "b", 1, size}})));
    return testfiles::ReadFile(dir / "report.htm");
}

TEST(HtmResult, SizeLosesItsLeadingZeros)
{
    testfiles::TempDir dir;
    const std::string page = PageOf(dir, 1234);
    // The label stands directly before the digits in the searched text, so a padded size such as
    // 0001234 would not match.
    EXPECT_NE(page.find(", File Size: 1234\n</b>"), std::string::npos) << page;
}

struct TitleCase
{
    const char* name;
    bool useFilespec;
    const char* filespec;
    // The text as it stands in the page, already escaped. The same string is expected in the title
    // element and in the heading.
    const char* titleLine;
};

class HtmResultTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(HtmResultTitle, TitleLineInTitleAndHeading)
{
    const TitleCase& c = GetParam();
    testfiles::TempDir dir;
    const std::string page = PageOf(dir, 4, c.useFilespec, c.filespec);
    const std::string line = c.titleLine;
    EXPECT_NE(page.find("\t\t<title>report.htm - " + line + " - " + kVersion + "</title>\n"), std::string::npos)
        << page;
    // The match runs from the body tag to the folder heading, so nothing else may stand between
    // them.
    EXPECT_NE(page.find("<body>\n\n<h1>" + line + "</h1>\n<h3>/in</h3>"), std::string::npos) << page;
}

// The filespec shows up only when it is switched on and not empty; the first two rows each lack
// one of these. Ampersand and less-than are escaped, greater-than is left alone.
const TitleCase kTitleCases[] = {
    {"FilespecOff", false, "*.txt", "Twinlode"},
    {"FilespecOnButEmpty", true, "", "Twinlode"},
    {"FilespecOn", true, "*.txt;*.dat", "Twinlode - Filespec: *.txt;*.dat"},
    {"FilespecEscapedOnce", true, "*.txt;R&D<1>", "Twinlode - Filespec: *.txt;R&amp;D&lt;1>"},
    // What was typed is shown as typed, "&amp;" included.
    {"FilespecEntityShownAsTyped", true, "*.txt;&amp;", "Twinlode - Filespec: *.txt;&amp;amp;"},
};

INSTANTIATE_TEST_SUITE_P(TitleLine, HtmResultTitle, testing::ValuesIn(kTitleCases),
                         [](const testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

// The filespec's title line in a whole run's page as well.
TEST(HtmResult, RunWithFilespecTitlesItsPage)
{
    testfiles::TempDir dir;
    testfiles::WriteFile(dir / "in/a.txt", "same");
    testfiles::WriteFile(dir / "in/b.txt", "same");
    SearchJob job = HtmJob(dir, dir / "in", "report.htm");
    job.useFilespec = true;
    // Both files are found through the first pattern. The second matches neither and is there for
    // the characters that need escaping.
    job.filespec = "*.txt;R&D<1>";

    const testfiles::RunResult run = testfiles::RunJob(job);

    ASSERT_TRUE(testfiles::IsSummary(run.outcome, 2, 2));
    const std::string page = testfiles::ReadFile(FileNameToBytes(job.outputFile));
    EXPECT_NE(page.find("<body>\n\n<h1>Twinlode - Filespec: *.txt;R&amp;D&lt;1></h1>\n<h3>"), std::string::npos)
        << page;
}

// One group of files whose names, folder, file specification and output name all
// hold characters that mean something in HTML, plus a name that is not UTF-8.
class HtmResultHostile : public testing::Test
{
protected:
    // Runs before each test, so each gets its own folder, search and page. A failed ASSERT here
    // makes GoogleTest skip the test body, which would otherwise work on an empty page.
    void SetUp() override
    {
        for (const char* name : kNames)
            testfiles::WriteFile(m_in + "/" + name, "same");
        m_job = HtmJob(m_dir, m_in, "R&D <2>.htm");
        m_job.useFilespec = true;
        m_job.filespec = "*.txt;R&D <1>";
        const testfiles::RunResult run = testfiles::RunJob(m_job);
        ASSERT_TRUE(testfiles::IsSummary(run.outcome, 6, 6));
        m_page = testfiles::ReadFile(FileNameToBytes(m_job.outputFile));
        // A plain name for the outside tools, so no shell quoting is needed.
        m_copy = m_dir / "copy.html";
        testfiles::WriteFile(m_copy, m_page);
    }

    // In byte order, which is the order of the page.
    static constexpr const char* kNames[] = {
        "<i>tag<.txt", "A &amp; B.txt", "Tom & Jerry.txt", "caf\xE9.txt", "say \"hi\" 'there'.txt", "x > y.txt",
    };

    // Must stay declared before m_in, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    testfiles::TempDir m_dir;
    const std::string m_in = m_dir / "in & <out>";
    SearchJob m_job;
    std::string m_page;
    std::string m_copy;
};

TEST_F(HtmResultHostile, EscapesEachOutsideTextOnce)
{
    const std::string in = m_dir / "in &amp; &lt;out>";
    // The pieces stand in page order. The lone byte E9 is not valid UTF-8, so the page shows it as
    // the four characters \xE9, while quotes and greater-than pass unchanged.
    const std::vector<std::string> pieces = {
        "<title>R&amp;D &lt;2>.htm - Twinlode - Filespec: *.txt;R&amp;D &lt;1> - Twinlode Version 1.1</title>\n",
        "<h1>Twinlode - Filespec: *.txt;R&amp;D &lt;1></h1>\n",
        "<h3>" + in + "</h3>\n",
        GroupStart(kSame, "4"),
        PathLine(in + "/&lt;i>tag&lt;.txt"),
        PathLine(in + "/A &amp;amp; B.txt"),
        PathLine(in + "/Tom &amp; Jerry.txt"),
        PathLine(in + "/caf\\xE9.txt"),
        PathLine(in + "/say \"hi\" 'there'.txt"),
        PathLine(in + "/x > y.txt"),
    };
    // Each search starts behind the previous match. This makes the order of the pieces part of the
    // check, which separate searches from the start would miss.
    std::string::size_type at = 0;
    for (const std::string& piece : pieces)
    {
        const auto found = m_page.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << m_page;
        at = found + piece.size();
    }
    // The file name's own tag must not reach the page as a real one.
    EXPECT_EQ(m_page.find("<i>"), std::string::npos);
    // A single group leaves its paragraph to the end of the body.
    EXPECT_EQ(m_page.find("</p>"), std::string::npos);
}

TEST_F(HtmResultHostile, TidyFindsNoErrors)
{
    int status = -1;
    // The single quotes keep the shell from splitting the path, which works as long as the path
    // holds no single quote itself.
    const std::string report = testfiles::RunCommand("tidy -errors -q '" + m_copy + "' 2>&1", &status);
    EXPECT_GE(status, 0);
    // Tidy exits with 1 for warnings and 2 for errors, so warnings are accepted.
    EXPECT_LT(status, 2) << report;
}

TEST_F(HtmResultHostile, ParserReadsBackGroupsAndPaths)
{
    const std::string text = testfiles::HtmlReportText(m_copy);

    // The names are unescaped here, unlike in the byte check, because the parser has already
    // turned the entities back into characters.
    const std::string in = m_dir / "in & <out>";
    const std::vector<std::string> expected = {
        "title\tR&D <2>.htm - Twinlode - Filespec: *.txt;R&D <1> - Twinlode Version 1.1",
        "h1\tTwinlode - Filespec: *.txt;R&D <1>",
        "h3\t" + in,
        "group\tChecksum (SHA256): " + kSame + ", File Size: 4",
        "path\t" + in + "/<i>tag<.txt",
        // A name holding "&amp;" reads back as it is on disk.
        "path\t" + in + "/A &amp; B.txt",
        "path\t" + in + "/Tom & Jerry.txt",
        "path\t" + in + "/caf\\xE9.txt",
        "path\t" + in + "/say \"hi\" 'there'.txt",
        "path\t" + in + "/x > y.txt",
    };
    EXPECT_EQ(testfiles::Lines(text), expected);
}

TEST(HtmResult, TwoGroupsPassTidyAndReadBack)
{
    testfiles::TempDir dir;
    const std::string in = dir / "in";
    testfiles::WriteFile(in + "/p.txt", "abc");
    testfiles::WriteFile(in + "/q.txt", "abc");
    testfiles::WriteFile(in + "/r.txt", "a");
    testfiles::WriteFile(in + "/s.txt", "a");
    const SearchJob job = HtmJob(dir, in, "report.htm");
    testfiles::RunJob(job);
    const std::string output = FileNameToBytes(job.outputFile);

    int status = -1;
    const std::string report = testfiles::RunCommand("tidy -errors -q '" + output + "' 2>&1", &status);
    EXPECT_LT(status, 2) << report;
    const std::string text = testfiles::HtmlReportText(output);
    // Each line is a kind, a tab and the text. A path belongs to the group line above it, so the
    // order also shows which files were put together.
    const std::vector<std::string> expected = {
        "title\treport.htm - Twinlode - Twinlode Version 1.1",
        "h1\tTwinlode",
        "h3\t" + in,
        "group\tChecksum (SHA256): " + kAbc + ", File Size: 3",
        "path\t" + in + "/p.txt",
        "path\t" + in + "/q.txt",
        "group\tChecksum (SHA256): " + kA + ", File Size: 1",
        "path\t" + in + "/r.txt",
        "path\t" + in + "/s.txt",
    };
    EXPECT_EQ(testfiles::Lines(text), expected);
}

TEST(HtmResult, MissingOutputFolderFailsWithoutAFile)
{
    testfiles::TempDir dir;
    testfiles::WriteFile(dir / "in/a.txt", "same");
    testfiles::WriteFile(dir / "in/b.txt", "same");
    const std::string output = dir / "missing/report.htm";

    // Calls JobFor directly, as HtmJob would create an output folder.
    const testfiles::RunResult run = testfiles::RunJob(testfiles::JobFor(dir / "in", output));

    EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::Failed);
    // The whole list is compared, so an additional, missing or reordered message fails the test.
    // Error 2 is the system's code for a missing file or folder.
    const std::vector<std::string> expected = {
        "Cannot create a file beside '" + output + "' (error 2: No such file or directory)",
        "Error - Failed to open file:\n" + output,
        "Error on output file: " + output + "\n",
    };
    EXPECT_EQ(testfiles::LoggedErrors(run.outcome), expected);
    EXPECT_FALSE(testfiles::Exists(output));
}
TEST(HtmResult, AFullDiskIsAFailure)
{
    // A page small enough to sit in the stdio buffer fails only when it is flushed.
    testfiles::TempDir dir;
    testfiles::WriteFile(dir / "in/a.txt", "same");
    testfiles::WriteFile(dir / "in/b.txt", "same");
    const std::string output = dir / "report.htm";

    testfiles::RunResult run;
    {
        // The input files are written before the limit applies. The head alone is longer than 256
        // bytes, so the page cannot fit. The scope lifts the limit again before the results are
        // examined.
        testfiles::FileSizeLimit fullDisk(256);
        run = testfiles::RunJob(testfiles::JobFor(dir / "in", output));
    }
    EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::Failed);
    const std::vector<std::string> logged = testfiles::LoggedErrors(run.outcome);
    // Counts this one message and leaves room for others beside it; it must be reported once, not
    // repeated.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Error on output file: " + output + "\n"), 1)
        << testfiles::OutcomeText(run.outcome);
}
} // namespace
