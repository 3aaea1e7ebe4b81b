// SPDX-License-Identifier: MIT
#include "tests/support/ReadBack.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace testfiles
{
namespace
{
// Runs a reading tool and returns what it printed; a nonzero exit fails the test with the command
// and its output, but the text is still returned.
std::string Output(const std::string& command)
{
    int status = -1;
    const std::string out = RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}
} // namespace

std::string PdfText(const std::string& path) { return Output("pdftotext -enc UTF-8 '" + path + "' -"); }

std::string HtmlReportText(const std::string& path)
{
    // The script's path is a string literal joined in at compile time.
    return Output("python3 '" TWINLODE_READ_REPORT "' '" + path + "'");
}
} // namespace testfiles
