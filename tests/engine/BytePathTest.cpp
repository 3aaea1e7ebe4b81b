// SPDX-License-Identifier: MIT
// Paths taken apart, joined and compared as bytes: no name is decoded or resolved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/BytePath.h"

namespace
{
std::vector<std::string> Strings(const std::vector<std::string_view>& views)
{
    return std::vector<std::string>(views.begin(), views.end());
}
} // namespace

TEST(BytePathTest, APathTakenApart)
{
    struct Case
    {
        std::string path, whole, parent, name;
        std::vector<std::string> names;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"", "", ".", "", {}, true},
        {"/", "/", "/", "", {}, true},
        {"///", "/", "/", "", {}, true},
        {"/a", "/a", "/", "a", {"a"}, true},
        {"/a/", "/a", "/", "a", {"a"}, true},
        {"/a/b", "/a/b", "/a", "b", {"a", "b"}, true},
        {"/a/b//", "/a/b", "/a", "b", {"a", "b"}, true},
        {"a", "a", ".", "a", {"a"}, true},
        {"a/", "a", ".", "a", {"a"}, true},
        {"a/b", "a/b", "a", "b", {"a", "b"}, true},
        // Names that only start with dots are plain.
        {"/.a/..b/...", "/.a/..b/...", "/.a/..b", "...", {".a", "..b", "..."}, true},
        // Bytes in no encoding, blanks and line feeds are names like any other.
        {"/x\xff y/n\nz", "/x\xff y/n\nz", "/x\xff y", "n\nz", {"x\xff y", "n\nz"}, true},
        {"/\xc3/\x80", "/\xc3/\x80", "/\xc3", "\x80", {"\xc3", "\x80"}, true},
        // An empty name inside, before the first or the last.
        {"a//b", "a//b", "a", "b", {"a", "", "b"}, false},
        {"//a", "//a", "/", "a", {"", "a"}, false},
        {"/a//b/", "/a//b", "/a", "b", {"a", "", "b"}, false},
        // "." and ".." are taken apart, never resolved. A relative path's leading "."
        // only says that it is relative.
        {".", ".", ".", ".", {"."}, true},
        {"./", ".", ".", ".", {"."}, true},
        {"./a", "./a", ".", "a", {".", "a"}, true},
        {"././a", "././a", "./.", "a", {".", ".", "a"}, false},
        {".//a", ".//a", ".", "a", {".", "", "a"}, false},
        {"/./a", "/./a", "/.", "a", {".", "a"}, false},
        {"..", "..", ".", "..", {".."}, false},
        {"../a", "../a", "..", "a", {"..", "a"}, false},
        {"/a/./b", "/a/./b", "/a/.", "b", {"a", ".", "b"}, false},
        {"/a/../b", "/a/../b", "/a/..", "b", {"a", "..", "b"}, false},
        {"/a/..", "/a/..", "/a", "..", {"a", ".."}, false},
        {"/a/./", "/a/.", "/a", ".", {"a", "."}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BytePath::WithoutTrailingSeparators(c.path), c.whole) << c.path;
        EXPECT_EQ(BytePath::Parent(c.path), c.parent) << c.path;
        EXPECT_EQ(BytePath::Name(c.path), c.name) << c.path;
        EXPECT_EQ(Strings(BytePath::Names(c.path)), c.names) << c.path;
        EXPECT_EQ(BytePath::HasPlainNames(c.path), c.plain) << c.path;
    }
}

TEST(BytePathTest, JoinPutsOneSeparatorBetween)
{
    struct Case
    {
        std::string folder, name, joined;
    };
    const std::vector<Case> cases = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {".", "b", "./b"},
        {"a", "b/c", "a/b/c"},
        // What the folder holds is kept as it is.
        {"/a//", "b", "/a//b"},
        {"/a/..", "b", "/a/../b"},
        {"/x\xff", "n\n m", "/x\xff/n\n m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytePath::Join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(BytePathTest, BelowAFolderByteForByte)
{
    struct Case
    {
        std::string path, folder, part;  // part empty: not below
    };
    const std::vector<Case> cases = {
        {"/a/b/c", "/a", "b/c"},
        {"/a/b/c", "/a/", "b/c"},
        {"/a/b/c", "/a//", "b/c"},
        {"/a/b/c/", "/a/b", "c"},
        {"/a//b", "/a", "b"},
        {"a/b", "a", "b"},
        {"/a\xff/b\nc", "/a\xff", "b\nc"},
        // Every absolute path is below the root, however it is spelled, but the root.
        {"/a", "/", "a"},
        {"/a/b", "///", "a/b"},
        {"//a", "/", "a"},
        {"/", "/", ""},
        {"//", "/", ""},
        {"a/b", "/", ""},
        // A name that only starts like the folder's is beside it, not below.
        {"/a/bc", "/a/b", ""},
        {"/ab", "/a", ""},
        {"/a\xff/b", "/a\xfe", ""},
        {"/A/b", "/a", ""},
        // A folder is not below itself, nor above the folder that holds it.
        {"/a/b", "/a/b", ""},
        {"/a/b/", "/a/b", ""},
        {"/a/b//", "/a/b/", ""},
        {"/a", "/a/b", ""},
        // The empty path holds nothing and lies nowhere.
        {"/a", "", ""},
        {"", "/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BytePath::PartBelow(c.path, c.folder), c.part) << c.path << " below " << c.folder;
        EXPECT_EQ(BytePath::IsBelow(c.path, c.folder), !c.part.empty()) << c.path << " below " << c.folder;
    }
}
