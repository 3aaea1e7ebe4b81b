// SPDX-License-Identifier: MIT
// The remembered folders: loaded when the window is built, saved when it closes.
#include <cstdlib>

#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/gui/ChooseFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

namespace
{
// The remembered folders are checked by a round trip: a test prepares the settings file or the
// desktop's documents folder, lets the first Frame() call build the window that reads them, closes
// it and compares the lines saved. Whatever the window is to load must be written before any
// accessor that goes through Frame().
class PreferencesTest : public MainFrameTest
{
protected:
    void WriteSettings(const std::string& in, const std::string& out)
    {
        testfiles::WriteFile(SettingsFile(), "[INIT]\nLAST_PATHIN=" + in + "\nLAST_PATHOUT=" + out + "\n");
    }
    std::vector<std::string> SavedLines() { return testfiles::Lines(testfiles::ReadFile(SettingsFile())); }
    // Returns once the window is deleted, not merely closed. The settings file can then be read,
    // and the next Frame() call builds a new window that loads it.
    void CloseAndWait()
    {
        Frame().Close();
        ASSERT_TRUE(guitest::PumpUntil([this] { return FrameGone(); }));
    }
};

struct FirstRunCase
{
    const char* name;
    bool documentsExists;
};

class FirstRun : public PreferencesTest, public testing::WithParamInterface<FirstRunCase>
{
};

TEST_P(FirstRun, UsesTheDocumentsFolderAndWritesBothKeys)
{
    // A documents folder named by the desktop but missing falls back to HOME.
    ConfigureDocuments(GetParam().documentsExists);
    const std::string documents = GetParam().documentsExists ? Documents() : Home();

    // The first call that needs the window, so it is built here, after the documents folder was
    // configured.
    EXPECT_EQ(LastStartFolder(), wxString::FromUTF8(documents));
    EXPECT_EQ(LastOutputFolder(), wxString::FromUTF8(documents));
    CloseAndWait();

    // The whole file is compared: the section line, then both keys in this order. In the
    // MissingGivesHome case both hold the home folder.
    EXPECT_EQ(SavedLines(), (std::vector<std::string>{"[INIT]", "LAST_PATHIN=" + documents,
                                                     "LAST_PATHOUT=" + documents}));
}

INSTANTIATE_TEST_SUITE_P(Documents, FirstRun,
                         testing::Values(FirstRunCase{"DocumentsFolder", true}, FirstRunCase{"MissingGivesHome", false}),
                         [](const testing::TestParamInfo<FirstRunCase>& info) { return info.param.name; });

struct StoredCase
{
    const char* name;
    const char* stored;    // "@" stands for the test folder
    const char* expected;  // "@" as above; nullptr: the documents folder
};

class StoredFolder : public PreferencesTest, public testing::WithParamInterface<StoredCase>
{
protected:
    // The table is built before the test folder exists, so its rows carry a placeholder. "@/kept"
    // becomes the folder's path followed by "/kept"; a text without "@" comes back unchanged, so
    // "$TWINLODE_TEST_FOLDER/kept" reaches the settings file with its variable still in it.
    std::string Expand(std::string text) const
    {
        const auto at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, m_dir.Path());
    }
};

TEST_P(StoredFolder, LoadsAsAnExistingFolder)
{
    const StoredCase c = GetParam();
    // Only "kept" is made, so the row that stores "@/deleted" names a folder that does not exist.
    testfiles::MakeDirs(m_dir / "kept");
    ConfigureDocuments();
    // Set before the window is built, as the stored value is resolved while loading.
    setenv("TWINLODE_TEST_FOLDER", m_dir.Path().c_str(), 1);
    WriteSettings(Expand(c.stored), Expand(c.stored));

    const wxString expected = wxString::FromUTF8(c.expected ? Expand(c.expected) : Documents());
    EXPECT_EQ(LastStartFolder(), expected);
    EXPECT_EQ(LastOutputFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredFolder,
                         testing::Values(StoredCase{"Existing", "@/kept", "@/kept"},
                                         StoredCase{"Deleted", "@/deleted", nullptr},
                                         StoredCase{"EnvironmentVariable", "$TWINLODE_TEST_FOLDER/kept", "@/kept"},
                                         StoredCase{"Empty", "", nullptr}),
                         [](const testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

} // namespace

TEST_F(PreferencesTest, ChosenOutputFolderIsSaved)
{
    testfiles::MakeDirs(m_dir / "results");
    // The dialog is answered with a file, but its folder is what gets remembered: "results/r.csv"
    // leaves "results" in the settings.
    wxTEST_DIALOG(guitest::Click(BrowseOutputButton()), ChooseFile(wxString::FromUTF8(m_dir / "results/r.csv")));
    CloseAndWait();

    const std::vector<std::string> lines = SavedLines();
    // Stops the test before the index below could run past the end of a shorter file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "LAST_PATHOUT=" + (m_dir / "results"));
}

// The next window's chooser opens where the last one chose.
TEST_F(PreferencesTest, ChosenStartFolderIsSavedAndLoaded)
{
    testfiles::MakeDirs(m_dir / "data");
    ConfigureDocuments();
    wxTEST_DIALOG(guitest::Click(BrowseStartButton()), SelectFolder(wxString::FromUTF8(m_dir / "data")));
    CloseAndWait();

    const std::vector<std::string> lines = SavedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "LAST_PATHIN=" + (m_dir / "data"));
    // The first window is gone by now, so this call builds a second one, and the value can only
    // come from the file just saved.
    EXPECT_EQ(LastStartFolder(), wxString::FromUTF8(m_dir / "data"));
}

TEST_F(PreferencesTest, FolderThatCannotBeCreatedIsReportedAndTheWindowCloses)
{
    // A regular file stands where a parent folder is needed, so creating the settings folder fails
    // whatever rights the tests run with.
    testfiles::WriteFile(m_dir / "plain-file", "not a folder");
    // Replaces the folder set by SetUp, and must come before CloseAndWait(), whose Frame() call
    // builds the window.
    setenv("XDG_CONFIG_HOME", (m_dir / "plain-file/config").c_str(), 1);

    CloseAndWait();

    EXPECT_TRUE(guitest::WasLogged(wxLOG_Warning, "Unable to save preferences. (E2)"));
    // One record in all: the warning is not accompanied by a second message about the same
    // failure.
    EXPECT_EQ(guitest::Logged().size(), 1u);
}
