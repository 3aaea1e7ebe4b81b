// SPDX-License-Identifier: MIT
// The PDF result file, written from a result model and by whole runs, read back with
// poppler-utils.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "tests/pdf/PdfTools.h"
#include "tests/support/ResultFiles.h"
#include "tests/support/RunWorker.h"
#include "tests/support/TestFiles.h"

namespace
{
// A4 in points: 210 mm * 72 / 25.4 = 595.276 and 297 mm gives 841.89.
const char* const kPortrait = "595.276 x 841.89 pts (A4)";
const char* const kLandscape = "841.89 x 595.276 pts (A4)";

// There are two ways to a PDF. Add() and Run() put real files on disk and do a whole search, after
// which Expected() works out the text from what was added. WriteModel() skips the search and
// writes the groups it is given.
class PdfResultTest : public testing::Test
{
protected:
    // The log level is global, so it is held for the whole test and restored when the fixture
    // goes.
    pdftest::ScopedLogLevel level{wxLOG_Info};
    testfiles::TempDir tmp;
    std::string Tree() const { return tmp / "tree"; }
    std::string Out() const { return tmp / "out.pdf"; }

    // Files under Tree() with this content, by relative path (bytes); one path makes no group.
    void Add(const std::string& content, const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
        {
            testfiles::WriteFile(Tree() + "/" + path, content);
            // Files with equal content have equal digests, so the content serves as the key of the
            // group. Adding the same content again extends that group.
            m_groups[content].push_back(Tree() + "/" + path);
        }
    }

    // What the document should read: title, start folder, then per group (ascending
    // digest) the checksum line and the paths in byte order, as a person reads them.
    std::vector<std::string> Expected(const std::string& title = "Twinlode")
    {
        // The map is ordered by content but the document by digest, so the groups are collected
        // with their digest and sorted again.
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        for (auto& [content, paths] : m_groups)
        {
            if (paths.size() < 2)
                continue;
            const std::string digest = testfiles::Sha256Hex(content);
            // std::string compares bytes as unsigned values, so capitals come before small
            // letters: "Zo..." precedes "a.txt" and "b/a copy.txt". The sort must come before
            // Readable(), because the order is that of the real bytes and not of the text shown.
            std::sort(paths.begin(), paths.end());
            std::vector<std::string> lines{"Checksum (SHA256): " + digest +
                                           ", File Size: " + std::to_string(content.size())};
            for (const std::string& path : paths)
                lines.push_back(Readable(path));
            groups.emplace_back(digest, lines);
        }
        // Pairs compare by their first member, the digest. All digests have the same length, so
        // text order is also numeric order.
        std::sort(groups.begin(), groups.end());
        std::vector<std::string> expected{title, Tree()};
        for (const auto& group : groups)
            expected.insert(expected.end(), group.second.begin(), group.second.end());
        return expected;
    }

    testfiles::RunResult Run(PageOrientation orientation = PageOrientation::Portrait, bool useFilespec = false, const std::string& filespec = "")
    {
        SearchJob job = testfiles::JobFor(Tree(), Out());
        job.pdfOrientation = orientation;
        job.useFilespec = useFilespec;
        job.filespec = wxString::FromUTF8(filespec);
        return testfiles::RunJob(job);
    }

    // The result of `groups` (files under Tree()) written straight from the model.
    void WriteModel(const FileEntries& groups, PageOrientation orientation = PageOrientation::Portrait, bool useFilespec = false,
                    const std::string& filespec = "")
    {
        testfiles::ResultFacts facts;
        facts.job.outputFile = Out();
        facts.job.pdfOrientation = orientation;
        facts.job.useFilespec = useFilespec;
        facts.job.filespec = wxString::FromUTF8(filespec);
        facts.startFolder = Tree();
        // A fatal failure ends this method, not the test that called it.
        ASSERT_TRUE(testfiles::WriteResult(facts, groups));
    }

private:
    // Bytes that are not UTF-8 are shown as \xHH.
    static std::string Readable(const std::string& path)
    {
        std::string shown;
        for (std::size_t i = 0; i < path.size(); ++i)
        {
            const auto c = static_cast<unsigned char>(path[i]);
            // The lead byte gives the length of the sequence: 0xC3 & 0xE0 is 0xC0, so two bytes,
            // and 0xE6 starts three. 0xFF fits no pattern and gets 0, which has it written out as
            // the four characters \xFF.
            const int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
            if (length == 0)
            {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
            else
            {
                shown += path.substr(i, length);
                // The loop's own ++i steps over the last byte of the sequence.
                i += length - 1;
            }
        }
        return shown;
    }

    // Content to full paths, including content found in a single file, which Expected() leaves
    // out.
    std::map<std::string, std::vector<std::string>> m_groups;
};

TEST_F(PdfResultTest, EveryChecksumLineAndPathComesBackInOrder)
{
    Add("hello", {"a.txt", "b/a copy.txt", "Zo\xC3\xAB & \xC3\x84rger <1>.txt"});
    Add("other content", {"bad\xFF.bin", "\xE6\x97\xA5\xE6\x9C\xAC/x.bin"});
    Add("unique", {"single.txt"});

    const auto result = Run();
    // Six files were added, and five of them share their content with another: three with "hello"
    // and two with "other content".
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 6, 5));
    EXPECT_EQ(pdftest::Unwrapped(pdftest::TextLines(Out()), Expected()), Expected());

    auto info = pdftest::Info(Out());
    EXPECT_EQ(info["Title"], "Twinlode");
    EXPECT_EQ(info["Subject"], "Twinlode");
    EXPECT_EQ(info["Author"], "Twinlode Version 1.1");
    EXPECT_EQ(info["Creator"], "Twinlode Version 1.1");
    EXPECT_EQ(info["Pages"], "1");
}

struct OrientationCase
{
    // The cases include 0 and 7, values that are cast into the enum and name no orientation.
    PageOrientation orientation;
    const char* pageSize;
};

class PdfResultOrientation : public PdfResultTest, public testing::WithParamInterface<OrientationCase>
{
};

TEST_P(PdfResultOrientation, AllPagesFollowTheJob)
{
    std::vector<testfiles::ModelFile> files;
    // Each of the 40 groups takes an empty line, a checksum line and two paths. That is 160 lines
    // or 640 mm at least, more than one page either way up.
    for (std::uint8_t g = 1; g <= 40; ++g)
        for (const char* name : {"one", "two"})
            files.push_back({Tree() + "/g" + std::to_string(g), name, g, 10});
    WriteModel(testfiles::ResultModel(files), GetParam().orientation);
    const auto sizes = pdftest::PageSizes(Out());
    ASSERT_GE(sizes.size(), 2u);
    for (const std::string& size : sizes)
        EXPECT_EQ(size, GetParam().pageSize);
}

INSTANTIATE_TEST_SUITE_P(Job, PdfResultOrientation,
                         // The PDF layer takes any value but landscape for portrait.
                         testing::Values(OrientationCase{PageOrientation::Portrait, kPortrait},
                                         OrientationCase{PageOrientation::Landscape, kLandscape},
                                         OrientationCase{static_cast<PageOrientation>(0), kPortrait},
                                         OrientationCase{static_cast<PageOrientation>(7), kPortrait}));

struct TitleCase
{
    // The filespec appears in the title only if this is set and the filespec is not empty.
    bool useFilespec;
    const char* filespec;
    const char* title;
};

class PdfResultTitle : public PdfResultTest, public testing::WithParamInterface<TitleCase>
{
};

TEST_P(PdfResultTitle, ShowsTheFilespecAsTyped)
{
    WriteModel(testfiles::ResultModel({{Tree(), "a.txt", 1, 4}, {Tree(), "b.txt", 1, 4}}), PageOrientation::Portrait, GetParam().useFilespec,
               GetParam().filespec);
    // The model gives both files the digest value 1, which is expected as 32 bytes of 01, so 64
    // digits. No content is hashed here.
    std::string digest;
    for (int k = 0; k < 32; ++k)
        digest += "01";
    const std::vector<std::string> expected = {GetParam().title, Tree(), "Checksum (SHA256): " + digest + ", File Size: 4",
                                               Tree() + "/a.txt", Tree() + "/b.txt"};
    EXPECT_EQ(pdftest::Unwrapped(pdftest::TextLines(Out()), expected), expected);
}

// The last case has characters with a meaning in markup. They must come back as typed, though a
// bare & or an unclosed <b> makes a fragment invalid.
INSTANTIATE_TEST_SUITE_P(Job, PdfResultTitle,
                         testing::Values(TitleCase{false, "*.txt", "Twinlode"}, TitleCase{true, "", "Twinlode"},
                                         TitleCase{true, "*.txt", "Twinlode - Filespec: *.txt"},
                                         TitleCase{true, "*.txt;&<b>", "Twinlode - Filespec: *.txt;&<b>"}));

TEST_F(PdfResultTest, ManyGroupsSpanSeveralPages)
{
    // The different divisors put most pairs in two folders, and not always in the order they are
    // added: group 5 has dir5/file5a.dat and dir0/file5b.dat, so the second is listed first. The
    // group number in each name keeps all paths distinct.
    for (int g = 0; g < 150; ++g)
        Add("content of group " + std::to_string(g),
            {"dir" + std::to_string(g % 7) + "/file" + std::to_string(g) + "a.dat",
             "dir" + std::to_string(g % 5) + "/file" + std::to_string(g) + "b.dat"});
    const auto result = Run();
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 300, 300));
    EXPECT_EQ(pdftest::Unwrapped(pdftest::TextLines(Out()), Expected()), Expected());
    // 150 groups take 600 lines of at least 4 mm.
    EXPECT_GE(std::stoi(pdftest::Info(Out())["Pages"]), 9);
}

TEST_F(PdfResultTest, APathLongerThanALineWrapsAndAllOfItComesBack)
{
    // With its ending the name has 184 characters, below the usual limit of 255 bytes for a file
    // name, so the file can be created while its path is too long for one line.
    const std::string name(180, 'n');
    const std::string folder = "folder_with_a_long_name_and_no_spaces_at_all";
    Add("twice", {folder + "/" + name + ".one", folder + "/" + name + ".two"});
    Run();
    const auto lines = pdftest::TextLines(Out());
    const auto expected = Expected();
    EXPECT_EQ(pdftest::Unwrapped(lines, expected), expected);
    // Each path takes two lines at least.
    EXPECT_GE(lines.size(), expected.size() + 2);
}

TEST_F(PdfResultTest, AnOutputFolderThatDoesNotExistGivesNoFile)
{
    Add("same", {"a.txt", "b.txt"});
    const std::string output = tmp / "missing/out.pdf";
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), output));
    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Failed);
    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    // The message must appear exactly once, so a failure reported at two levels would fail the
    // test.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Error on output file: " + output + "\n"), 1)
        << testfiles::OutcomeText(result.outcome);
    EXPECT_FALSE(testfiles::Exists(tmp / "missing"));
}

TEST_F(PdfResultTest, ACancelWhileSavingLeavesNoFile)
{
    for (int g = 0; g < 50; ++g)
        Add("group " + std::to_string(g), {std::to_string(g) + ".a", std::to_string(g) + ".b"});
    testfiles::RecordingReceiver receiver;
    // The cancel is set only when the run reaches the saving step, so the search is complete by
    // then and it is the writing that has to stop.
    testfiles::AtStep(receiver, Step::SaveResult, [&receiver] { receiver.cancel = true; });
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out()), &receiver);
    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Cancelled);
    // A cancel is the user's wish and not an error, so nothing may be logged.
    EXPECT_TRUE(result.outcome.logged.empty()) << testfiles::OutcomeText(result.outcome);
    EXPECT_FALSE(testfiles::Exists(Out()));
}
} // namespace
