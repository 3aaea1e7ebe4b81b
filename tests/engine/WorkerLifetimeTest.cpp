// SPDX-License-Identifier: MIT
// The worker's thread is over before its owner, or the toolkit at exit, cleans up.
#include "tests/engine/EngineFixture.h"

using namespace enginetest;

namespace
{
class WorkerLifetimeTest : public EngineTest
{
};
} // namespace

TEST_F(WorkerLifetimeTest, ProgramReturningAfterTheEndEventExitsNormally)
{
    testfiles::WriteFile(Tree() + "/a", "dup");
    testfiles::WriteFile(Tree() + "/b", "dup");
    // An exit racing the thread's own end fails only now and then: many exits are watched.
    for (int i = 0; i < 100; ++i)
    {
        int status = -1;
        const std::string out = testfiles::RunCommand("timeout 30 " TWINLODE_WORKER_EXIT_PROBE " " + Tree() + " " +
                                                          Out("r" + std::to_string(i) + ".csv") + " 2>&1",
                                                      &status);
        ASSERT_EQ(status, 0) << "run " << i << "\n" << out;
    }
}
