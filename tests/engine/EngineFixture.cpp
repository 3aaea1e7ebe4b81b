// SPDX-License-Identifier: MIT
#include "tests/engine/EngineFixture.h"

#include <cctype>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace enginetest
{
// The conversion is to UTF-8 whatever the locale, so expected texts can be compared as plain
// bytes.
std::string Utf8(const wxString& text) { return text.utf8_string(); }

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The byte is taken as unsigned: 0xE9 gives indexes 14 and 9, so "e9". As a negative char it
    // would index before the table.
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

std::string DigestHex(const Sha256Digest& digest)
{
    std::string hex = Hex(std::string(digest.begin(), digest.end()));
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<std::string> ReadJsonResult(const std::string& json, const std::string& csv)
{
    // Starts as a failure, so a status that is never filled in cannot pass for success.
    int status = -1;
    // The single quotes keep a path with blanks as one shell argument, so a path must not hold a
    // single quote itself. Without a CSV path the second argument is left out, not passed empty.
    const std::string out = testfiles::RunCommand(
        "python3 " TWINLODE_TEST_DIR "/read_json_result.py '" + json + "'" + (csv.empty() ? "" : " '" + csv + "'"),
        &status);
    EXPECT_EQ(status, 0) << testfiles::ReadFile(json);
    return testfiles::Lines(out);
}

std::vector<std::string> JsonLinesOf(const std::vector<std::string>& lines, const std::string& kind)
{
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.rfind(kind + " ", 0) == 0)
            found.push_back(line);
    return found;
}

std::set<std::string> CsvResultFiles(const std::string& csv, const std::string& root)
{
    // After the two header lines: digest,size,"folder","name"; a quote inside a field is doubled.
    static const std::regex row(R"re(^[0-9A-F]{64},[0-9]+,"((?:[^"]|"")*)","((?:[^"]|"")*)"$)re");
    std::set<std::string> files;
    for (const auto& line : testfiles::Lines(csv))
    {
        std::smatch m;
        // Header lines are passed over here, and so is a malformed row, which shows only as a file
        // missing from the set.
        if (!std::regex_match(line, m, row))
            continue;
        // Undoubling after the join is sound because the slash parts the fields: a quote ending
        // the folder and one starting the name never form a pair.
        const std::string path = std::regex_replace(m[1].str() + "/" + m[2].str(), std::regex("\"\""), "\"");
        // The extra 1 drops the slash after `root`, so `root` has no trailing slash: with
        // "/t/tree", "/t/tree/sub/a" becomes "sub/a".
        files.insert(root.empty() ? path : path.substr(root.size() + 1));
    }
    return files;
}

// Order counts in every list. A differing length ends the comparison at once, since the loops
// index both sides by the expected length; other differences are collected.
void ExpectSameResult(const SearchResult& expected, const SearchResult& actual)
{
    const SearchJob &want = expected.job, &got = actual.job;
    const std::vector<SearchFolder> wantFolders = want.FoldersSearched(), gotFolders = got.FoldersSearched();
    ASSERT_EQ(wantFolders.size(), gotFolders.size());
    for (std::size_t k = 0; k < wantFolders.size(); ++k)
    {
        EXPECT_EQ(wantFolders[k].path, gotFolders[k].path) << k;
        EXPECT_EQ(wantFolders[k].reference, gotFolders[k].reference) << k;
    }
    EXPECT_EQ(want.startFolder, got.startFolder);
    EXPECT_EQ(want.searchSubFolders, got.searchSubFolders);
    EXPECT_EQ(want.includeHidden, got.includeHidden);
    EXPECT_EQ(want.useFilespec, got.useFilespec);
    EXPECT_EQ(want.filespec, got.filespec);
    EXPECT_EQ(want.excludes, got.excludes);
    EXPECT_EQ(want.sizeRange.min, got.sizeRange.min);
    EXPECT_EQ(want.sizeRange.max, got.sizeRange.max);
    EXPECT_EQ(want.oneFileSystem, got.oneFileSystem);
    EXPECT_EQ(expected.filesSearched, actual.filesSearched);
    ASSERT_EQ(expected.skipped.size(), actual.skipped.size());
    for (std::size_t k = 0; k < expected.skipped.size(); ++k)
    {
        EXPECT_EQ(expected.skipped[k].path, actual.skipped[k].path) << k;
        EXPECT_EQ(expected.skipped[k].reason, actual.skipped[k].reason) << k;
    }
    ASSERT_EQ(expected.groups->size(), actual.groups->size());
    for (std::size_t g = 0; g < expected.groups->size(); ++g)
    {
        const ReportedGroup &a = (*expected.groups)[g], &b = (*actual.groups)[g];
        EXPECT_EQ(DigestHex(a.digest), DigestHex(b.digest)) << "group " << g + 1;
        ASSERT_EQ(a.files.size(), b.files.size()) << "group " << g + 1;
        for (std::size_t f = 0; f < a.files.size(); ++f)
        {
            EXPECT_EQ(a.files[f].path, b.files[f].path);
            EXPECT_EQ(a.files[f].reference, b.files[f].reference) << a.files[f].path;
            EXPECT_TRUE(a.files[f].key == b.files[f].key) << a.files[f].path;
            EXPECT_EQ(a.files[f].otherNames, b.files[f].otherNames) << a.files[f].path;
        }
    }
}

// The names must still be free in `tree`, and sub must exist. An ASSERT leaves only this function,
// so callers check for fatal failures themselves.
void MakeLinksAndFifo(const std::string& tree, const std::string& suffix)
{
    ASSERT_EQ(symlink((tree + "/a.txt").c_str(), (tree + "/link-to-a" + suffix).c_str()), 0);
    ASSERT_EQ(symlink("sub", (tree + "/dirlink").c_str()), 0);
    // A relative target is resolved from the link's own folder, so "." here is sub, and following
    // it would never end.
    ASSERT_EQ(symlink(".", (tree + "/sub/loop").c_str()), 0);  // like /usr/bin/X11
    ASSERT_EQ(symlink("nowhere", (tree + "/broken" + suffix).c_str()), 0);
    ASSERT_EQ(mkfifo((tree + "/fifo" + suffix).c_str(), 0644), 0);
}

// The test fills Tree() first. The pattern is stored in the job even when `useFilespec` is false.
testfiles::RunResult EngineTest::Run(const std::string& output, bool useFilespec, const std::string& filespec)
{
    SearchJob job = testfiles::JobFor(Tree(), output);
    job.useFilespec = useFilespec;
    job.filespec = wxString::FromUTF8(filespec);
    return testfiles::RunJob(job);
}
} // namespace enginetest
