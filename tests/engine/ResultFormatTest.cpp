// SPDX-License-Identifier: MIT
// The one rule that maps an output path to its result format.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/job/ResultFormat.h"

TEST(ResultFormat, OneRuleForEveryExtension)
{
    // The extension as written decides, case included; a dot in a folder's name does not.
    const std::vector<std::pair<const char*, ResultFormat>> cases = {
        {"/t/r.csv", ResultFormat::Csv},   {"/t/r.txt", ResultFormat::Txt},  {"/t/r.htm", ResultFormat::Htm},
        {"/t/r.html", ResultFormat::Htm},  {"/t/r.pdf", ResultFormat::Pdf},  {"/t/r.CSV", ResultFormat::Txt},
        {"/t/r.HTM", ResultFormat::Txt},   {"/t/r.Html", ResultFormat::Txt}, {"/t/r.PDF", ResultFormat::Txt},
        {"/t/r.json", ResultFormat::Json}, {"/t/r.JSON", ResultFormat::Txt}, {"/t/noext", ResultFormat::Txt},
        {"/t/a.csv/r", ResultFormat::Txt}, {"/t/r.tar.pdf", ResultFormat::Pdf}, {"", ResultFormat::Txt},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(ResultFormatOf(path), format) << path;
}
