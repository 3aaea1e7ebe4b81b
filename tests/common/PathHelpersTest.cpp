// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/utils.h>

#include "Common/zwxFileCommon.h"

namespace
{
// Checks how the zsFileCommon helpers split a path into folder, full name and extension. A table
// covers absolute paths, and single tests cover the empty path, a relative one and one with an
// environment variable.
struct PathCase
{
    const char* path;
    const char* folder;
    const char* fullName;
    const char* extension;
};

class PathHelpersTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathHelpersTest, TakesPathApart)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(zsFileCommon::GetFolder(c.path), c.folder);
    EXPECT_EQ(zsFileCommon::GetFullName(c.path), c.fullName);
    EXPECT_EQ(zsFileCommon::GetExtension(c.path), c.extension);
}

// The extension is what follows the last dot, so x.tar.gz gives "gz", but a dot that opens the
// name starts none. A trailing '/' makes the whole path a folder with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathHelpersTest,
    testing::Values(PathCase{"/a/b/report.PDF", "/a/b", "report.PDF", "PDF"},
                    PathCase{"/a/b/noext", "/a/b", "noext", ""},
                    PathCase{"/a/b/../c/./x.tar.gz", "/a/c", "x.tar.gz", "gz"},
                    PathCase{"/a/trailing.", "/a", "trailing.", ""},
                    PathCase{"/a/.hidden", "/a", ".hidden", ""},
                    PathCase{"/a/dir/", "/a/dir", "", ""},
                    PathCase{"/report.htm", "/", "report.htm", "htm"}));

TEST(PathHelpers, EmptyPathHasNoExtensionOrName)
{
    EXPECT_EQ(zsFileCommon::GetExtension(""), "");
    EXPECT_EQ(zsFileCommon::GetFullName(""), "");
}

TEST(PathHelpers, RelativePathIsMadeAbsolute)
{
    EXPECT_EQ(zsFileCommon::GetFolder("sub/x.csv"), wxGetCwd() + "/sub");
}

TEST(PathHelpers, EnvironmentVariablesAreExpanded)
{
    ASSERT_TRUE(wxSetEnv("TWINLODE_TEST_DIR", "/from/env"));
    EXPECT_EQ(zsFileCommon::GetFolder("$TWINLODE_TEST_DIR/x.txt"), "/from/env");
    // The environment belongs to the whole process, so the variable would otherwise stay set for
    // later tests.
    wxUnsetEnv("TWINLODE_TEST_DIR");
}
} // namespace
