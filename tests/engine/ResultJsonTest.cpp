// SPDX-License-Identifier: MIT
// The JSON result, written by the report library and read back by Python's json
// module: the same groups as the CSV result of the same files, exact bytes for every
// name that is not UTF-8, every option of the job, and write failures reported like
// the other formats.
#include <algorithm>
#include <sstream>

#include <sys/stat.h>

#include "engine/model/EqualRuns.h"
#include "engine/model/ResultTotals.h"
#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResultFiles.h"

using namespace enginetest;
using testfiles::ModelFile;
using testfiles::ResultFacts;
using testfiles::WriteFile;

namespace
{
// Checks JSON results by writing them to disk and reading them back as text lines, each starting
// with a word for its kind of fact. Most tests fill a result model and a set of facts, hand both
// to Write, then pick lines with Kind, which splits them into words through Fields. Paths stand in
// those lines as hex, so spaces, line breaks and odd bytes survive the split, and Unhex restores
// them. The first test also makes a real run to CSV and compares the two results. The last two
// look at the return value, the log and the output path when writing stops early.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// Reads two hex digits per byte, so "6162" gives "ab". An odd last digit is ignored, and std::stoi
// throws on a pair that does not start with a hex digit.
std::string Unhex(const std::string& hex)
{
    std::string bytes;
    // Comparing k + 1 with the size, not k with size() - 1, keeps an empty string from wrapping
    // around to a huge bound.
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return bytes;
}

// Goes through the hex text because that is what Sha256Hex returns: digest byte k comes from
// characters 2k and 2k + 1, so byte 1 is read from characters 2 and 3.
Sha256Digest DigestOf(const std::string& bytes)
{
    const std::string hex = Sha256Hex(bytes);
    Sha256Digest digest;
    for (std::size_t k = 0; k < digest.size(); ++k)
        digest[k] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    return digest;
}

class ResultJsonTest : public EngineTest
{
protected:
    // Keeps the order of the lines. The kind itself stays as word 0, so values start at index 1:
    // "totals 6 4 16" becomes four words. The space added to the kind stops it from matching a
    // longer word that merely begins the same way.
    static std::vector<std::vector<std::string>> Kind(const std::vector<std::string>& lines, const std::string& kind)
    {
        std::vector<std::vector<std::string>> found;
        for (const auto& line : lines)
            if (line.rfind(kind + " ", 0) == 0)
                found.push_back(Fields(line));
        return found;
    }

    // Writes the JSON result to `path` as a run does.
    static bool Write(const std::string& path, const FileEntries& entries, testfiles::ResultFacts facts,
                      const std::function<bool()>& cancelled = [] { return false; })
    {
        // The facts came in by value, so setting the output path here leaves the caller's copy as
        // it was.
        facts.job.outputFile = FileNameFromBytes(path);
        return testfiles::WriteResult(facts, entries, cancelled);
    }
};

} // namespace

TEST_F(ResultJsonTest, SameGroupsAsTheCsvResultOfTheSameFiles)
{
    // Two groups of three and one file without a partner. The names mix CSV quoting, a line break,
    // bytes that are not UTF-8 in a file and in a folder name, and a literal backslash text that
    // looks like an escape.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "one"},          {"comma, \"quoted\".txt", "one"}, {"bad\xFF.txt", "one"},
        {"new\nline", "two22"},    {"d\xFE/x", "two22"},             {"caf\xC3\xA9/lit\\xFF", "two22"},
        {"sub/deep/unique", "three"},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(Tree() + "/" + name, bytes);

    // This CSV must exist before the JSON is read back, since the reader gets both paths and
    // compares them.
    testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")));

    // The same files as the run's result model: collected, hashed, grouped.
    FileEntries entries;
    DirectoryWalker walker({}, [] { return false; });
    const std::uint64_t searched = walker.Walk(Tree(), entries).found;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Size and digest come from the same bytes, so the two cannot disagree.
        const std::string bytes = testfiles::ReadFile(entries.Path(i));
        entries[i].size = bytes.size();
        entries[i].digest = DigestOf(bytes);
    }
    auto& list = entries.Entries();
    // Sorting by digest puts equal files next to each other, which the comparison of neighbours
    // below relies on. The path breaks ties, so the order within a group is fixed.
    std::sort(list.begin(), list.end(), [&](const FileEntries::Entry& a, const FileEntries::Entry& b) {
        return a.digest != b.digest ? a.digest < b.digest : entries.ComparePaths(a, b) < 0;
    });
    // Drops the entries whose digest occurs once: sub/deep/unique goes, and 6 of the 7 files
    // remain.
    KeepRepeatedKeys(list, [](const auto& a, const auto& b) { return a.digest == b.digest; }, [](std::size_t) {});

    ResultFacts facts;
    facts.startFolder = Tree();
    // The count was taken at the walk, before the file without a partner was dropped, hence 7
    // searched but 6 in the totals.
    facts.filesSearched = searched;
    ASSERT_TRUE(Write(Out("r.json"), entries, facts));

    const auto lines = ReadJsonResult(Out("r.json"), Out("r.csv"));
    EXPECT_EQ(lines.back(), "csv same");
    EXPECT_EQ(Kind(lines, "version"), (std::vector<std::vector<std::string>>{{"version", "Twinlode", "Version", "1.1"}}));
    EXPECT_EQ(Kind(lines, "files_searched"), (std::vector<std::vector<std::string>>{{"files_searched", "7"}}));
    // 3 x "one", 3 x "two22": 6 files, 4 of them copies of 3 or 5 bytes.
    EXPECT_EQ(Kind(lines, "totals"), (std::vector<std::vector<std::string>>{{"totals", "6", "4", "16"}}));
    // Each file is reached through its exact bytes, or through its path when there are none.
    const auto fileLines = Kind(lines, "file");
    ASSERT_EQ(fileLines.size(), 6u);
    for (const auto& f : fileLines)
    {
        // Word 4 is the path as shown and word 5 its exact bytes, with "-" when the shown path is
        // already exact.
        const std::string path = Unhex(f[5] == "-" ? f[4] : f[5]);
        struct stat st;
        // lstat looks at the name itself, so this proves that the decoded path leads to an
        // existing entry.
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    }
}

TEST_F(ResultJsonTest, GroupsInResultOrderWithExactBytesForNamesThatAreNotUtf8)
{
    struct Name
    {
        std::string folder, name;
        bool needsBytes;
    };
    // The flag tells whether the result must carry the raw bytes too. Valid UTF-8 does without
    // them even with control characters, quotes or backslashes. A truncated sequence, an overlong
    // form, an encoded surrogate or a bad folder name needs them.
    const std::vector<Name> names = {
        {"/t", "plain", false},
        {"/t", "caf\xC3\xA9", false},
        {"/t", "lit\\xFF", true},  // would read as an escape: shown as lit\\xFF, so the bytes come too
        {"/t", "new\nline\t\x01", false},
        {"/t", "quote\"back\\slash", false},
        {"/t", "b\xFF", true},
        {"/t", "cut\xC3", true},
        {"/t", "overlong\xC0\xAF", true},
        {"/t", "surrogate\xED\xA0\x80", true},
        {"/t\xFE", "in-bad-folder", true},
        {"/", "at-root", false},
    };
    std::vector<ModelFile> specs;
    // Three names share a digest and size: k = 0 to 2 get digest 1 and size 100, and k = 9 and 10
    // form a last group of two with digest 4 and size 103. Digests rise with k, because the checks
    // below pair names[i] with entry i.
    for (std::size_t k = 0; k < names.size(); ++k)
        specs.push_back({names[k].folder, names[k].name, static_cast<std::uint8_t>(1 + k / 3), 100 + k / 3});
    const FileEntries entries = testfiles::ResultModel(specs);

    ResultFacts facts;
    facts.startFolder = "/st\xFF";
    // Both file names are plain ASCII, so it is the folder's byte alone that calls for the exact
    // bytes.
    facts.skipped = {{"/st\xFF/locked", "Permission denied"}, {"/st\xFF/ok-name", "Input/output error"}};
    ASSERT_TRUE(Write(Out("r.json"), entries, facts));
    const auto lines = ReadJsonResult(Out("r.json"));

    const auto files = Kind(lines, "file");
    ASSERT_EQ(files.size(), entries.size());
    std::size_t group = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // The first entry opens group 0 without a step, so the eleven entries are numbered
        // 0,0,0,1,1,1,2,2,2,3,3.
        if (i > 0 && entries.StartsGroup(i))
            ++group;
        const auto& f = files[i];
        EXPECT_EQ(f[1], std::to_string(group));
        EXPECT_EQ(f[2], Utf8(entries.DigestText(i)));
        // Both sides are parsed as numbers, so leading zeros in the size text make no difference.
        EXPECT_EQ(std::stoull(f[3]), std::stoull(Utf8(entries.SizeField(i))));
        EXPECT_EQ(Unhex(f[4]), Utf8(entries.PathText(i))) << i;
        EXPECT_EQ(f[5], names[i].needsBytes ? Hex(entries.Path(i)) : "-") << i;
    }
    EXPECT_EQ(Kind(lines, "start_folder"),
              (std::vector<std::vector<std::string>>{{"start_folder", Hex("/st\\xFF"), Hex("/st\xFF")}}));
    // The reason is plain text and splits at its space into two words, while each hex path remains
    // one.
    EXPECT_EQ(Kind(lines, "skipped"),
              (std::vector<std::vector<std::string>>{
                  {"skipped", Hex("/st\\xFF/locked"), Hex("/st\xFF/locked"), "Permission", "denied"},
                  {"skipped", Hex("/st\\xFF/ok-name"), Hex("/st\xFF/ok-name"), "Input/output", "error"}}));
}

TEST_F(ResultJsonTest, EmptyResultAndEveryOption)
{
    ResultFacts facts;
    facts.startFolder = "/start";
    facts.filesSearched = 7;
    facts.job.searchSubFolders = false;
    facts.job.useFilespec = true;
    // The byte that is not UTF-8 comes back as the text \xFF, whose backslash is doubled again by
    // JSON quoting in the expected line.
    facts.job.filespec = FileNameFromBytes("*.c;b\xFF");
    facts.job.excludes = {"*.o", "build/*"};
    facts.job.sizeRange.min = 1024;
    facts.job.oneFileSystem = true;
    // The expected lines have no entry for the orientation, so setting it must not add one.
    facts.job.pdfOrientation = PageOrientation::Landscape;
    ASSERT_TRUE(Write(Out("r.json"), FileEntries(), facts));

    const auto lines = ReadJsonResult(Out("r.json"));
    // Comparing the whole list also fixes the order of the lines and shows that an empty result
    // yields no file or skipped line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "version Twinlode Version 1.1",
                         "start_folder " + Hex("/start") + " -",
                         "files_searched 7",
                         "totals 0 0 0",
                         "option sub_folders false",
                         "option hidden true",
                         "option use_filespec true",
                         "option filespec \"*.c;b\\\\xFF\"",
                         "option excludes [\"*.o\", \"build/*\"]",
                         "option min_size 1024",
                         "option max_size null",
                         "option one_file_system true",
                     }));
}

// Complements the test above, where a bound left unset reads as null. Matching the whole line
// rules out a quoted number.
TEST_F(ResultJsonTest, AnUpperSizeBoundIsANumber)
{
    ResultFacts facts;
    facts.job.sizeRange.max = 4096;
    ASSERT_TRUE(Write(Out("r.json"), FileEntries(), facts));
    const auto lines = ReadJsonResult(Out("r.json"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option max_size 4096"), lines.end());
}

TEST_F(ResultJsonTest, FailedWritesAreReportedOnceAndGiveFalse)
{
    std::vector<ModelFile> specs;
    // The 200 paths alone come to more than 7,000 bytes, far beyond the 512-byte limit of the
    // first case.
    for (int k = 0; k < 200; ++k)
        specs.push_back({"/some/folder/with/a/long/name", "file-" + std::to_string(k), 1, 4096});
    const FileEntries entries = testfiles::ResultModel(specs);
    ResultFacts facts;
    facts.startFolder = "/some";

    struct Case
    {
        const char* what;
        std::string path;
        rlim_t limit;  // 0: none
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"file size limit", Out("limited.json"), 512, 1},
        // The draft cannot be made: the system's error and the open failure come first.
        {"no such folder", Out("missing/r.json"), 0, 3},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case keeps the records of one from being counted in the next.
        testsupport::LogCapture log;
        bool ok = true;
        {
            // Lives in the inner block, so the limit object is destroyed before the checks run,
            // and it is not created at all for a limit of 0.
            std::unique_ptr<testfiles::FileSizeLimit> fullDisk;
            if (c.limit)
                fullDisk = std::make_unique<testfiles::FileSizeLimit>(c.limit);
            ok = Write(c.path, entries, facts);
        }
        EXPECT_FALSE(ok) << c.what;
        // Has to stop the test on a mismatch, because back() below needs at least one record.
        ASSERT_EQ(log.Records().size(), c.records) << c.what;
        for (const auto& record : log.Records())
            EXPECT_EQ(record.level, wxLOG_Error) << c.what;
        EXPECT_EQ(Utf8(log.Records().back().text), "Error on output file: " + c.path + "\n") << c.what;
        // A write cut short must not leave a partial result under the final name.
        EXPECT_FALSE(testfiles::Exists(c.path)) << c.what;
    }
}

// Cancelling returns false just as a failure does; the empty log is what tells the two apart.
TEST_F(ResultJsonTest, CancelStopsWithoutAMessage)
{
    const FileEntries entries = testfiles::ResultModel({{"/t", "a", 1, 5}, {"/t", "b", 1, 5}});
    testsupport::LogCapture log;
    EXPECT_FALSE(Write(Out("r.json"), entries, ResultFacts(), [] { return true; }));
    EXPECT_TRUE(log.Records().empty());
    EXPECT_FALSE(testfiles::Exists(Out("r.json")));
}
