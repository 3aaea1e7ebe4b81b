// SPDX-License-Identifier: MIT
#include "tests/support/Privileges.h"

#include <algorithm>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace testfiles
{
// Lets a test started as root run again without those rights, by starting the test program itself
// through setpriv, and checks whether mounts can be kept private.
std::string AsNobody() { return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : ""; }

bool RanAsNobody()
{
    // Also ends the recursion: the second process is not root and runs the test's body.
    if (geteuid() != 0)
        return false;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(length, 0);
    int status = -1;
    // readlink adds no terminating zero, so the length bounds the string.
    const std::string out = RunCommand(AsNobody() + "'" + std::string(self, std::max<ssize_t>(length, 0)) +
                                           "' --gtest_filter=" + test->test_suite_name() + "." + test->name() + " 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    // Exit status 0 is not enough, as a filter that matches no test gives it too.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return true;
}

bool CanUnshareMounts() { return geteuid() == 0 && RunCommand("unshare -m true 2>&1 && echo ok") == "ok\n"; }
} // namespace testfiles
