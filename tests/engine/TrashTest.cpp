// SPDX-License-Identifier: MIT
// The desktop's trash folders: which folders are one, which paths lie in one, and a
// walk and a command-line search that leave them out. One tree holds a home trash
// (XDG_DATA_HOME points into it), folders named like a trash that are none, and a
// file system of its own whose top folder holds the trash of its users.
#include <algorithm>
#include <optional>
#include <set>

#include <unistd.h>

#include "engine/os/TrashFolders.h"
#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
const std::string kDataHome = "home/.local/share";
const std::string kHomeTrash = kDataHome + "/Trash";

// Every file holds the same bytes: whatever a search takes in, its result lists.
const std::vector<std::string> kOrdinary = {
    "a.txt",
    "docs/b.txt",
    // Named like a top folder's trash, but not at the top of a file system.
    "docs/.Trash-1000/c.txt",
    "docs/.Trash/0/d.txt",
    // Named like the home trash, but another folder.
    "docs/Trash/e.txt",
};
const std::vector<std::string> kInHomeTrash = {kHomeTrash + "/files/f.txt", kHomeTrash + "/info/f.txt.trashinfo"};
// On the file system mounted at usb/.
const std::vector<std::string> kOnUsb = {"usb/g.txt", "usb/.Trash-x/h.txt", "usb/.Trash-/i.txt", "usb/sub/.Trash-0/j.txt"};
const std::vector<std::string> kInUsbTrash = {"usb/.Trash-0/files/k.txt", "usb/.Trash-1000/files/l.txt",
                                              "usb/.Trash/0/files/m.txt"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    return all;
}

class TrashTest : public EngineTest
{
protected:
    void SetUp() override
    {
        for (const auto& list : {kOrdinary, kInHomeTrash})
            for (const std::string& name : list)
                WriteFile(Tree() + "/" + name, "same");
    }

    // The file system at usb/, with the files of kOnUsb and kInUsbTrash; false when
    // this process may not mount one.
    bool MountUsb()
    {
        m_usb.emplace(Tree() + "/usb");
        if (!m_usb->Mounted())
            return false;
        for (const auto& list : {kOnUsb, kInUsbTrash})
            for (const std::string& name : list)
                WriteFile(Tree() + "/" + name, "same");
        return true;
    }

    // The files a walk from `start` (below the tree) collects, relative to the tree, sorted.
    std::vector<std::string> Walked(const std::string& start, bool skipTrash)
    {
        WalkOptions options;
        options.skipTrash = skipTrash;
        DirectoryWalker walker(options, [] { return false; });
        FileEntries entries;
        const DirectoryWalker::Result walked = walker.Walk(Tree() + start, entries);
        EXPECT_TRUE(walked.folderErrors.empty()) << start;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
            paths.push_back(entries.Path(i).substr(Tree().size() + 1));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    testfiles::EnvironmentSetting m_dataHome{"XDG_DATA_HOME", Tree() + "/" + kDataHome};

private:
    std::optional<testfiles::TmpfsMount> m_usb;
};
} // namespace

// The home trash is found wherever the environment puts it, and compared as a folder:
// reached through a link it is the same folder, and a folder named Trash elsewhere is
// not it.
TEST_F(TrashTest, TheHomeTrashIsWhereTheEnvironmentSays)
{
    ASSERT_EQ(symlink((Tree() + "/" + kDataHome).c_str(), Out("data-link").c_str()), 0);
    struct Case
    {
        std::optional<std::string> dataHome, home;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Tree() + "/" + kDataHome, Out("elsewhere"), kOrdinary},
        {std::nullopt, Tree() + "/home", kOrdinary},
        // The data home must be an absolute path; a relative one is ignored.
        {kDataHome, Tree() + "/home", kOrdinary},
        {Out("data-link"), std::nullopt, kOrdinary},
        {Tree() + "/" + kDataHome + "/", std::nullopt, kOrdinary},
        // No home trash: the folder is searched like any other.
        {Out("elsewhere"), Tree() + "/home", Joined({kOrdinary, kInHomeTrash})},
        {std::nullopt, std::nullopt, Joined({kOrdinary, kInHomeTrash})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dataHome.value_or("(unset)") + ", HOME " + c.home.value_or("(unset)"));
        testfiles::EnvironmentSetting dataHome("XDG_DATA_HOME", c.dataHome);
        testfiles::EnvironmentSetting home("HOME", c.home);
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Walked("", true), expected);
        EXPECT_EQ(Walked("", false), Joined({kOrdinary, kInHomeTrash}));
    }
}

// Only the trash folders met below the start folder are left out: a start folder in
// a trash was asked for.
TEST_F(TrashTest, AWalkLeavesOutTheTrashBelowItsStart)
{
    if (!MountUsb())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::vector<std::string> all = Joined({kOrdinary, kInHomeTrash, kOnUsb, kInUsbTrash});
    struct Case
    {
        std::string start;
        bool skipTrash;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"", false, all},
        {"", true, Joined({kOrdinary, kOnUsb})},
        {"/usb", true, Joined({kOnUsb})},
        {"/docs", true, {"docs/.Trash-1000/c.txt", "docs/.Trash/0/d.txt", "docs/Trash/e.txt", "docs/b.txt"}},
        {"/" + kHomeTrash, true, kInHomeTrash},
        {"/" + kHomeTrash + "/files", true, {kHomeTrash + "/files/f.txt"}},
        {"/usb/.Trash-0", true, {"usb/.Trash-0/files/k.txt"}},
        {"/usb/.Trash", true, {"usb/.Trash/0/files/m.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walked(c.start, c.skipTrash), c.expected) << c.start << (c.skipTrash ? ", trash skipped" : "");
}

// A path as a report lists it: whether it lies in a trash, asked name by name.
TEST_F(TrashTest, APathLiesInATrashWhenAFolderAboveItIsOne)
{
    if (!MountUsb())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ASSERT_EQ(symlink((Tree() + "/" + kHomeTrash).c_str(), Out("trash-link").c_str()), 0);
    const TrashFolders trash;
    struct Case
    {
        std::string path;
        bool held;
    };
    const std::vector<Case> cases = {
        {Tree() + "/" + kHomeTrash + "/files/f.txt", true},
        {Tree() + "/" + kHomeTrash + "/files/gone", true},
        {Tree() + "//" + kHomeTrash + "/files/f.txt", true},
        {Tree() + "/usb/.Trash-0/files/k.txt", true},
        {Tree() + "/usb/.Trash-1000/files/l.txt", true},
        {Tree() + "/usb/.Trash/0/files/m.txt", true},
        // The trash itself lies in no trash.
        {Tree() + "/" + kHomeTrash, false},
        {Tree() + "/usb/.Trash-0", false},
        {Tree() + "/a.txt", false},
        {Tree() + "/docs/.Trash-1000/c.txt", false},
        {Tree() + "/docs/.Trash/0/d.txt", false},
        {Tree() + "/docs/Trash/e.txt", false},
        {Tree() + "/usb/.Trash-x/h.txt", false},
        {Tree() + "/usb/.Trash-/i.txt", false},
        {Tree() + "/usb/sub/.Trash-0/j.txt", false},
        // A link is not followed, and a path must be absolute.
        {Out("trash-link") + "/files/f.txt", false},
        {kHomeTrash + "/files/f.txt", false},
        {"", false},
        {"/", false},
    };
    // The lookup that keeps what it learnt of each folder answers the same, alone and
    // after every other path.
    InTrashByFolder remembering;
    for (const Case& c : cases)
    {
        EXPECT_EQ(trash.Holds(c.path), c.held) << c.path;
        EXPECT_EQ(InTrashByFolder()(c.path), c.held) << c.path;
        EXPECT_EQ(remembering(c.path), c.held) << c.path;
    }
}

// The command line leaves the trash out unless asked; a folder given in a trash is
// searched. The whole list of each result is checked.
TEST_F(TrashTest, TheCommandLineSearchesTheTrashOnlyWhenAsked)
{
    if (!MountUsb())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    struct Case
    {
        std::string args;
        std::vector<std::string> listed;
    };
    const std::string tree = " " + Tree();
    const std::vector<Case> cases = {
        {tree, Joined({kOrdinary, kOnUsb})},
        {"--include-trash" + tree, Joined({kOrdinary, kInHomeTrash, kOnUsb, kInUsbTrash})},
        {tree + "/" + kHomeTrash, kInHomeTrash},
        {tree + "/usb/.Trash-0" + tree + "/docs",
         {"docs/.Trash-1000/c.txt", "docs/.Trash/0/d.txt", "docs/Trash/e.txt", "docs/b.txt", "usb/.Trash-0/files/k.txt"}},
        {tree + "/usb/.Trash" + tree + "/usb", Joined({kOnUsb, {"usb/.Trash/0/files/m.txt"}})},
    };
    for (const Case& c : cases)
    {
        int status = -1;
        const std::string out = testfiles::RunCommand("env XDG_DATA_HOME=" + Tree() + "/" + kDataHome + " " TWINLODE_CLI
                                                      " -q --force " + c.args + " " + Out("r.csv") + " 2>&1",
                                                      &status);
        EXPECT_EQ(status, 0) << c.args << "\n" << out;
        const std::string count = std::to_string(c.listed.size());
        EXPECT_EQ(out, "Searched " + count + " Files.\nFound " + count + " duplicates.\n") << c.args;
        const std::set<std::string> listed = CsvResultFiles(testfiles::ReadFile(Out("r.csv")), Tree());
        EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), c.listed) << c.args;
    }
}
