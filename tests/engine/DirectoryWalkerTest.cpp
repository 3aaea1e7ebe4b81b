// SPDX-License-Identifier: MIT
// The walker is tested by the paths it yields: the whole list, for one fixture tree
// walked with each set of options.
#include <algorithm>
#include <functional>

#include <dirent.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Privileges.h"

using namespace enginetest;

namespace
{
struct WalkCase
{
    const char* name;
    WalkOptions options;
    const char* pattern;  // nullptr: every file
    std::vector<std::string> expected;
};

class WalkerTree : public EngineTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.cpp", ".h.txt", ".hidden/h.txt", "sub/c.txt", "sub/deeper/d.h",
                                 "sub/.x/e.txt", "code.cpp/inner.h", "caf\xE9.txt"})
            testfiles::WriteFile(Tree() + "/" + name, "bytes");
        testfiles::MakeDirs(Tree() + "/empty");
        ASSERT_NO_FATAL_FAILURE(MakeLinksAndFifo(Tree(), ".txt"));
    }

    // The paths below the tree that a walk yields, in the order listed.
    std::vector<std::string> Walked(WalkOptions options)
    {
        DirectoryWalker walker(std::move(options), [] { return false; });
        FileEntries entries;
        const DirectoryWalker::Result walked = walker.Walk(Tree(), entries);
        EXPECT_EQ(walked.found, entries.size());
        EXPECT_TRUE(walked.folderErrors.empty());
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const std::string path = entries.Path(i);
            EXPECT_EQ(path.rfind(Tree() + "/", 0), 0u) << path;
            paths.push_back(path.substr(Tree().size() + 1));
        }
        return paths;
    }
};

class DirectoryWalkerTest : public WalkerTree, public testing::WithParamInterface<WalkCase>
{
protected:
    std::vector<std::string> Walked(const WalkCase& c)
    {
        WalkOptions options = c.options;
        if (c.pattern)
            options.patterns = {c.pattern};
        std::vector<std::string> paths = WalkerTree::Walked(options);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_P(DirectoryWalkerTest, YieldsThesePaths)
{
    const WalkCase& c = GetParam();
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Walked(c), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, DirectoryWalkerTest,
    testing::Values(
        WalkCase{"Everything",
                 {true, true},
                 nullptr,
                 {"a.txt", "b.cpp", ".h.txt", ".hidden/h.txt", "sub/c.txt", "sub/deeper/d.h", "sub/.x/e.txt",
                  "code.cpp/inner.h", "caf\xE9.txt"}},
        WalkCase{"NoHidden",
                 {true, false},
                 nullptr,
                 {"a.txt", "b.cpp", "sub/c.txt", "sub/deeper/d.h", "code.cpp/inner.h", "caf\xE9.txt"}},
        WalkCase{"NoSubFolders", {false, true}, nullptr, {"a.txt", "b.cpp", ".h.txt", "caf\xE9.txt"}},
        WalkCase{"NoSubFoldersNoHidden", {false, false}, nullptr, {"a.txt", "b.cpp", "caf\xE9.txt"}},
        // Patterns select files by name; folders are entered whatever their names.
        WalkCase{"PatternH", {true, true}, "*.h", {"sub/deeper/d.h", "code.cpp/inner.h"}},
        WalkCase{"PatternCpp", {true, true}, "*.cpp", {"b.cpp"}},
        WalkCase{"PatternTxtNoHidden", {true, false}, "*.txt", {"a.txt", "sub/c.txt", "caf\xE9.txt"}},
        WalkCase{"PatternTxtNoSubFolders", {false, true}, "*.txt", {"a.txt", ".h.txt", "caf\xE9.txt"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// With several patterns the tree is walked once: a file is listed once, by the first
// pattern its name matches, and the files are listed pattern by pattern, each
// pattern's in walk order (byte order, a folder's files before its subfolders).
TEST_F(WalkerTree, ListsFilesByTheFirstPatternTheyMatch)
{
    const std::vector<std::string> all = {".h.txt",     "a.txt",  "b.cpp",     "caf\xE9.txt",   ".hidden/h.txt",
                                          "code.cpp/inner.h", "sub/c.txt", "sub/.x/e.txt", "sub/deeper/d.h"};
    const std::vector<std::pair<std::vector<wxString>, std::vector<std::string>>> cases = {
        {{"*.cpp", "*.h"}, {"b.cpp", "code.cpp/inner.h", "sub/deeper/d.h"}},
        {{"*.h", "*.cpp"}, {"code.cpp/inner.h", "sub/deeper/d.h", "b.cpp"}},
        {{"*.h", "*.h"}, {"code.cpp/inner.h", "sub/deeper/d.h"}},
        {{"?.*", "*.txt"},
         {"a.txt", "b.cpp", ".hidden/h.txt", "sub/c.txt", "sub/.x/e.txt", "sub/deeper/d.h", ".h.txt", "caf\xE9.txt"}},
        {{"*.txt", "?.*"},
         {".h.txt", "a.txt", "caf\xE9.txt", ".hidden/h.txt", "sub/c.txt", "sub/.x/e.txt", "b.cpp", "sub/deeper/d.h"}},
        {{"nothing", ""}, all},
        {{"", "*.cpp"}, all},
        {{}, all},
    };
    for (const auto& [patterns, expected] : cases)
    {
        WalkOptions options;
        options.patterns = patterns;
        EXPECT_EQ(Walked(options), expected) << testing::PrintToString(std::vector<std::string>(
            patterns.begin(), patterns.end()));
    }
}

// A start folder that cannot be opened is the walk's result, not a message: the run
// says it, once.
TEST_F(WalkerTree, ReturnsWhatItCouldNotOpenAndLogsNothing)
{
    const std::string loop = Out("loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const std::vector<std::pair<std::string, int>> cases = {
        {Out("missing"), ENOENT}, {Tree() + "/a.txt", ENOTDIR}, {loop, ELOOP}};
    for (const auto& [start, error] : cases)
    {
        testsupport::LogCapture log;
        DirectoryWalker walker({}, [] { return false; });
        FileEntries entries;
        const DirectoryWalker::Result walked = walker.Walk(start, entries);
        EXPECT_EQ(walked.found, 0u);
        ASSERT_EQ(walked.folderErrors.size(), 1u) << start;
        EXPECT_EQ(walked.folderErrors[0].path, start);
        EXPECT_EQ(walked.folderErrors[0].error, error) << start;
        EXPECT_TRUE(log.Records().empty()) << start;
    }
}
// A tree of many folders, wide and deep, walked by two threads: the list is the one
// walk order gives (each folder's files in byte order of their names, then its
// subfolders, each whole, in byte order), every file comes with its size and
// identity as measured, and the folders that cannot be read are returned in the
// same order.
TEST(DirectoryWalker, ManyFoldersGiveTheListOfTheWalkOrderMeasured)
{
    if (testfiles::RanAsNobody())
        return;
    const testfiles::TempDir tree;
    std::vector<std::string> unreadable;
    // Folder k holds k % 7 files and, below 200, subfolders k * 3 + 1 .. k * 3 + 3;
    // names that sort otherwise as bytes than as numbers.
    std::vector<std::string> paths(600);
    paths[0] = tree.Path();
    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        testfiles::MakeDirs(paths[k]);
        for (std::size_t f = 0; f < k % 7; ++f)
            testfiles::WriteFile(paths[k] + "/f" + std::to_string(f * 11 % 7) + "\xC3\xA9", std::string(k + f, 'x'));
        for (std::size_t c = 1; c <= 3 && k * 3 + c < paths.size(); ++c)
            paths[k * 3 + c] = paths[k] + "/" + (c == 2 ? "B" : "a") + std::to_string(k * 3 + c);
    }
    for (std::size_t k = 50; k < paths.size(); k += 97)
    {
        ASSERT_EQ(chmod(paths[k].c_str(), 0), 0);
        unreadable.push_back(paths[k]);
    }

    // The walk order, one folder at a time.
    std::vector<std::string> expected;
    std::vector<std::string> expectedErrors;
    const std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
        {
            expectedErrors.push_back(folder);
            return;
        }
        std::vector<std::string> files, folders;
        while (const dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            (entry->d_type == DT_DIR ? folders : files).push_back(name);
        }
        closedir(dir);
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const std::string& name : files)
            expected.push_back(folder + "/" + name);
        for (const std::string& name : folders)
            visit(folder + "/" + name);
    };
    visit(tree.Path());
    ASSERT_GT(expected.size(), 1000u);

    DirectoryWalker walker({}, [] { return false; });
    FileEntries entries;
    const DirectoryWalker::Result walked = walker.Walk(tree.Path(), entries);
    std::vector<std::string> listed, errors;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        listed.push_back(entries.Path(i));
        struct stat st;
        ASSERT_EQ(lstat(listed.back().c_str(), &st), 0);
        EXPECT_TRUE(entries[i].MeasuredRegular()) << listed.back();
        EXPECT_EQ(entries[i].size, static_cast<std::uint64_t>(st.st_size)) << listed.back();
        EXPECT_EQ(entries[i].measured.id.inode, st.st_ino) << listed.back();
    }
    for (const DirectoryWalker::FolderError& error : walked.folderErrors)
    {
        errors.push_back(error.path);
        EXPECT_EQ(error.error, EACCES) << error.path;
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(expectedErrors.size(), unreadable.size());
    for (const std::string& folder : unreadable)
        chmod(folder.c_str(), 0700);
}
} // namespace
