// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "engine/model/FileEntries.h"

// Checks how a list of files kept under shared folders gives back sizes, paths and digests as
// text, and how it orders paths. A folder is added first, because AddFile takes what AddFolder
// returned; files are then reached by index in the order they were added.
TEST(FileEntriesTest, SizeFieldIsZeroPaddedAndExactBeyondTenDigits)
{
    // Ten digits is the least width, not a limit: 1234 gains six zeros, while the eleven digits of
    // 12345678901 stay whole.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {1, "0000000001"}, {1234, "0000001234"}, {9999999999ULL, "9999999999"}, {12345678901ULL, "12345678901"}};
    FileEntries entries;
    const auto folder = entries.AddFolder("/d");
    for (const auto& [size, text] : cases)
    {
        entries.AddFile(folder, "f");
        entries[entries.size() - 1].size = size;
        EXPECT_EQ(entries.SizeField(entries.size() - 1).utf8_string(), text);
    }
}

TEST(FileEntriesTest, PathsAreJoinedAndComparedAsBytes)
{
    FileEntries entries;
    const auto root = entries.AddFolder("/");
    const auto a = entries.AddFolder("/a/");  // a trailing separator is not doubled
    const auto ab = entries.AddFolder("/a/b");
    entries.AddFile(root, "x");
    entries.AddFile(a, "b");
    entries.AddFile(ab, "c");
    entries.AddFile(a, "b-");
    EXPECT_EQ(entries.Path(0), "/x");
    EXPECT_EQ(entries.Path(1), "/a/b");
    EXPECT_EQ(entries.Path(2), "/a/b/c");
    EXPECT_EQ(entries.FolderBytes(entries[0]), "/");
    EXPECT_EQ(entries.NameBytes(entries[2]), "c");

    // Expected order is plain byte order of the joined paths: "/a/b" < "/a/b-" < "/a/b/c" < "/x".
    const auto& e = entries.Entries();
    EXPECT_LT(entries.ComparePaths(e[1], e[3]), 0);
    // '-' is 0x2D and '/' is 0x2F, so "/a/b-" comes first although the two files lie in different
    // folders.
    EXPECT_LT(entries.ComparePaths(e[3], e[2]), 0);
    EXPECT_LT(entries.ComparePaths(e[2], e[0]), 0);
    EXPECT_EQ(entries.ComparePaths(e[2], e[2]), 0);
}

TEST(FileEntriesTest, DigestTextIsUpperCaseHex)
{
    FileEntries entries;
    entries.AddFile(entries.AddFolder("/"), "f");
    // The values run from 7 to 255, so the first byte needs a leading zero ("07") and the last
    // still fits ("FF").
    for (std::size_t k = 0; k < 32; ++k)
        entries[0].digest[k] = static_cast<std::uint8_t>(k * 8 + 7);
    EXPECT_EQ(entries.DigestText(0).utf8_string(),
              "070F171F272F373F474F575F676F777F878F979FA7AFB7BFC7CFD7DFE7EFF7FF");
}
