// SPDX-License-Identifier: MIT
// main() for the tests that need wxBase but no display.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "tests/support/LogCapture.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    wxSetAssertHandler(testsupport::FailOnAssert);
    zsFileCommon::UseByteExactFileNames();
    return RUN_ALL_TESTS();
}
