// SPDX-License-Identifier: MIT
// The command line's progress line: while files are hashed its percentage is the share
// of the bytes dealt with, which a few large files dominate, not the share of files.
#include <chrono>
#include <cstdio>

#include <unistd.h>

#include "cli/ProgressLine.h"
#include "engine/run/RunSteps.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;

namespace
{
// What ProgressLine writes to stderr while it shows `sample`, as plain lines.
std::string Shown(const ProgressSample& sample, const testfiles::TempDir& tmp)
{
    const std::string path = tmp / "stderr";
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    EXPECT_TRUE(freopen(path.c_str(), "w", stderr) != nullptr);
    ProgressLine(false, false).Show(sample, ProgressLine::Clock::now());
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return testfiles::ReadFile(path);
}

TEST(ProgressLineTest, HashingPercentFollowsTheBytes)
{
    testfiles::TempDir tmp;
    const auto hashing = [](std::uint64_t done) { return RunProgress{Step::HashFiles, done, 100}; };
    struct Case
    {
        const char* name;
        ProgressSample sample;
        const char* starts;
    };
    const Case cases[] = {
        // Most files are decided, most bytes are not.
        {"bytes behind files", {true, hashing(95), 1000, 2500, 10000}, " 25% Step 4/6"},
        {"files behind bytes", {true, hashing(10), 9000, 9000, 10000}, " 90% Step 4/6"},
        {"all bytes, not all files", {true, hashing(98), 10000, 10000, 10000}, " 99% Step 4/6"},
        {"no bytes known yet", {true, hashing(7), 0, 0, 0}, "  7% Step 4/6"},
        {"another step", {true, {Step::CompareSizes, 40, 100}, 0, 0, 0}, " 40% Step 3/6"},
    };
    for (const Case& c : cases)
    {
        const std::string shown = Shown(c.sample, tmp);
        EXPECT_EQ(shown.rfind(c.starts, 0), 0u) << c.name << ": " << shown;
    }
}
} // namespace
