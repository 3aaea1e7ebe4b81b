// SPDX-License-Identifier: MIT
// The wait on a record that another process appends to: a test that read it as soon as
// the file was there could find it empty, or its line cut short.
#include <cstddef>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace
{
struct LinesCase
{
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::size_t lines;
    bool held;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class RecordLines : public testing::TestWithParam<LinesCase>
{
};

TEST_P(RecordLines, OnlyLinesWithTheirEndCount)
{
    const LinesCase& c = GetParam();
    testfiles::TempDir dir;
    const std::string record = dir / "record.txt";
    if (c.content)
        testfiles::WriteFile(record, *c.content);
    EXPECT_EQ(guitest::PumpUntilLines(record, c.lines, 50), c.held);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordLines,
                         testing::Values(LinesCase{"NoFile", std::nullopt, 1, false},
                                         LinesCase{"Empty", "", 1, false},
                                         LinesCase{"LineWithoutItsEnd", "/t/result.csv", 1, false},
                                         LinesCase{"OneLine", "/t/result.csv\n", 1, true},
                                         LinesCase{"EmptyLine", "\n", 1, true},
                                         LinesCase{"SecondWithoutItsEnd", "/t/a\n/t/b", 2, false},
                                         LinesCase{"TwoLines", "/t/a\n/t/b\n", 2, true},
                                         LinesCase{"MoreThanAskedFor", "/t/a\n/t/b\n", 1, true}),
                         [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });
} // namespace

TEST(RecordLinesTest, WaitsForTheEndOfALineAnotherProcessIsWriting)
{
    testfiles::TempDir dir;
    const std::string record = dir / "record.txt";
    // The file and the first half of the line come well before the rest.
    testfiles::RunCommand("(printf /t/half >>'" + record + "'; sleep 0.3; printf '/rest\\n' >>'" + record +
                          "') >/dev/null 2>&1 &");
    ASSERT_TRUE(guitest::PumpUntilLines(record, 1));
    EXPECT_EQ(testfiles::ReadFile(record), "/t/half/rest\n");
}
