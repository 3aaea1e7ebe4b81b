// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Common/zwxFileCommon.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Privileges.h"
#include "tests/support/TestFiles.h"

namespace
{
using testsupport::LogCapture;

// Checks CanWriteFile and two failure messages by the exact text they log, and CanWriteFile by its
// result too. The tables run one body per row, while the empty path and the read-only cases have
// tests of their own. Files are made before the LogCapture and the call comes after it, so the
// records inspected are those of the call. A success must log nothing, a refusal exactly one
// record.
struct CheckCase
{
    const char* name;
    const char* relative;  // inside the test folder
    const char* format;    // expected message with the full file path for %s; nullptr: none
};

class CanWriteFileTest : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CanWriteFileTest, ChecksAndReportsOnce)
{
    const CheckCase& c = GetParam();
    testfiles::TempDir dir;
    testfiles::MakeDirs(dir / "existing");
    testfiles::WriteFile(dir / "existing/old.htm", "old");
    const std::string path = dir / c.relative;

    LogCapture log;
    const bool ok = zsFileCommon::CanWriteFile(wxFileName(path));

    // The format doubles as the expected result: a null one means the check must succeed.
    EXPECT_EQ(ok, c.format == nullptr);
    if (c.format)
    {
        // ASSERT rather than EXPECT, as it leaves the test before Records()[0] is read from an
        // empty list.
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
        EXPECT_EQ(log.Records()[0].text, wxString::Format(c.format, path));
    }
    else
    {
        EXPECT_TRUE(log.Records().empty());
    }
    // Holds for every row: asking whether a file can be written must not truncate or change one
    // that exists.
    EXPECT_EQ(testfiles::ReadFile(dir / "existing/old.htm"), "old");
}

// The lambda makes each row's name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanWriteFileTest,
    testing::Values(CheckCase{"NewFileInWritableFolder", "existing/new.htm", nullptr},
                    CheckCase{"ExistingWritableFile", "existing/old.htm", nullptr},
                    CheckCase{"ExistingFolderWithTrailingSeparator", "existing/", nullptr},
                    // The message names the file, not the missing folder.
                    CheckCase{"MissingFolder", "missing/new.htm", "Error - folder does not exist:\n%s\n"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Root may write anything: the two tests below run as nobody.
TEST(CanWriteFile, EmptyPathIsInvalid)
{
    LogCapture log;
    EXPECT_FALSE(zsFileCommon::CanWriteFile(wxFileName("")));
    ASSERT_EQ(log.Records().size(), 1u);
    // The path between the two line feeds is empty, so they stand side by side.
    EXPECT_EQ(log.Records()[0].text, "Error - invalid filename:\n\n");
}

TEST(CanWriteFile, ReadOnlyFileIsInUse)
{
    if (testfiles::RanAsNobody())
        return;
    testfiles::TempDir dir;
    const std::string path = dir / "locked.htm";
    testfiles::WriteFile(path, "x");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    LogCapture log;
    EXPECT_FALSE(zsFileCommon::CanWriteFile(wxFileName(path)));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].text,
              "Error - File is in use, or you do not have write permission:\n" + wxString(path) + "\n");
}

TEST(CanWriteFile, ReadOnlyFolderIsRefused)
{
    if (testfiles::RanAsNobody())
        return;
    testfiles::TempDir dir;
    testfiles::MakeDirs(dir / "ro");
    // Mode 0555 still lets the folder be listed and entered but no file be created in it. new.htm
    // does not exist, so only the folder's mode can cause the refusal.
    ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
    const std::string path = dir / "ro/new.htm";

    LogCapture log;
    EXPECT_FALSE(zsFileCommon::CanWriteFile(wxFileName(path)));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].text, "Error - no write permission on this folder:\n" + wxString(path) + "\n");
}

struct MessageCase
{
    const char* name;
    void (*report)(wxString);
    // Ends with the line feed that parts it from the path.
    const char* prefix;
};

class FailureMessageTest : public testing::TestWithParam<MessageCase>
{
};

// No trailing line feed, and an undecodable byte of the name is shown as \xHH.
TEST_P(FailureMessageTest, LogsOneErrorWithThePath)
{
    // In UTF-8 the byte E9 opens a three-byte sequence, which the '.' after it cannot continue, so
    // it does not decode.
    const wxString path(std::string("/x/caf\xE9.pdf").c_str(), *wxConvFileName);
    LogCapture log;
    GetParam().report(path);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
    // The doubled backslash makes the expected text hold four characters, \xE9, in place of the
    // one byte.
    EXPECT_EQ(log.Records()[0].text, wxString(GetParam().prefix) + "/x/caf\\xE9.pdf");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureMessageTest,
    testing::Values(MessageCase{"OpenFailed", zsFileCommon::OpenFailedMessage, "Error - Failed to open file:\n"},
                    MessageCase{"DefaultViewerFailed", zsFileCommon::DefaultViewerFailMessage,
                                "Failed to open file in default viewer:\n"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });
} // namespace
