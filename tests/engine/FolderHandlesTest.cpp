// SPDX-License-Identifier: MIT
// Folder handles reach a folder from one the cache holds open, however far above:
// a folder on the way replaced by a link since the walk is never entered.
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/read/FolderHandles.h"
#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;

namespace
{
std::size_t IndexOf(const FileEntries& entries, const std::string& path)
{
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries.Path(k) == path)
            return k;
    ADD_FAILURE() << path << " was not walked";
    return 0;
}

struct SwapCase
{
    const char* swapped;  // the folder replaced by a link, below the tree; none: no swap
    const char* below;    // the path from it to the file
};

class FolderHandlesTest : public EngineTest, public testing::WithParamInterface<SwapCase>
{
};

const SwapCase kCases[] = {{nullptr, nullptr}, {"a", "b/c/f"}, {"a/b", "c/f"}, {"a/b/c", "f"}};
const char* const kCaseNames[] = {"None", "Top", "Middle", "FilesOwn"};

INSTANTIATE_TEST_SUITE_P(Swapped, FolderHandlesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SwapCase>& info) { return kCaseNames[info.index]; });

// Only the tree's own folder is held when the file three folders down is asked for.
// The same names stand behind the link, so following it would find a file.
TEST_P(FolderHandlesTest, AFolderSwappedForALinkOnTheWayIsNotEntered)
{
    const SwapCase& c = GetParam();
    testfiles::WriteFile(Tree() + "/top", "top");
    testfiles::WriteFile(Tree() + "/a/b/c/f", "inside");
    FileEntries entries;
    DirectoryWalker walker(WalkOptions{}, [] { return false; });
    ASSERT_TRUE(walker.Walk(Tree(), entries).folderErrors.empty());
    const std::size_t top = IndexOf(entries, Tree() + "/top");
    const std::size_t file = IndexOf(entries, Tree() + "/a/b/c/f");

    FolderHandles handles(entries, FolderHandles::kMostSlots);
    struct stat st;
    ASSERT_TRUE(handles.Stat(entries[top], st));
    if (c.swapped)
    {
        const std::string swapped = Tree() + "/" + c.swapped;
        testfiles::WriteFile(Out("elsewhere") + "/" + c.below, "outside");
        ASSERT_EQ(rename(swapped.c_str(), (swapped + ".gone").c_str()), 0);
        ASSERT_EQ(symlink(Out("elsewhere").c_str(), swapped.c_str()), 0);
    }

    errno = 0;
    const bool measured = handles.Stat(entries[file], st);
    if (!c.swapped)
    {
        ASSERT_TRUE(measured) << strerror(errno);
        struct stat expected;
        ASSERT_EQ(lstat((Tree() + "/a/b/c/f").c_str(), &expected), 0);
        EXPECT_EQ(st.st_ino, expected.st_ino);
        return;
    }
    EXPECT_FALSE(measured);
    // As opening the folder by its own name through its parent answers.
    EXPECT_EQ(errno, ENOTDIR) << strerror(errno);
    EXPECT_FALSE(handles.Open(entries[file]).fd.valid());
}
} // namespace
