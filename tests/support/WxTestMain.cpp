// main() for the tests that need wxBase but no display.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"

namespace
{
// A failed toolkit assertion fails the current test instead of aborting the run.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " (" << msg.utf8_string() << ") at "
                  << file.utf8_string() << ":" << line << " in " << func.utf8_string();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    zsFileCommon::UseByteExactFileNames();
    return RUN_ALL_TESTS();
}
