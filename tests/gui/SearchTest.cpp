// SPDX-License-Identifier: MIT
// The search window for real: folders added through the drop target and by the
// engine's rules, a search whose groups open in a review window equal to the command
// line's for the same folders, a search that finds nothing, and the settings kept
// across a restart of the window.
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dataview.h>
#include <wx/dnd.h>

#include "app/RunSession.h"
#include "app/review/ReviewFrame.h"
#include "app/search/SearchFrame.h"
#include "engine/report/ReadResult.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/DrawnCells.h"
#include "tests/support/ReadBack.h"
#include "tests/support/RealDialogs.h"
#include "tests/support/TestFiles.h"

namespace
{
class SearchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        guitest::ClearRecords();
        guitest::CatchUnexpectedDialogs(false);
        Write("photos/a.jpg", "picture one");
        Write("photos/b.jpg", "picture two, longer");
        Write("photos/again/a.jpg", "picture one");
        Write("downloads/a copy.jpg", "picture one");
        Write("downloads/b.jpg", "picture two, longer");
        Write("downloads/alone.txt", "only here");
        Write("backup/a.jpg", "picture one");
        Write("backup/c.txt", "backed up twice");
        Write("photos/c.txt", "backed up twice");
        Write("downloads/c.txt", "backed up twice");
        // Move to Trash puts files here, not in the home of the tests.
        m_dataHome.emplace("XDG_DATA_HOME", m_dir / "data-home");
    }
    void TearDown() override
    {
        for (wxWindow* window : Ours())
            window->Destroy();
        guitest::PumpUntil([] { return Ours().empty(); }, 2000);
        guitest::CatchUnexpectedDialogs(true);
    }

    // The search and review windows open, not the test program's own.
    static std::vector<wxWindow*> Ours()
    {
        std::vector<wxWindow*> ours;
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<SearchFrame*>(window) || dynamic_cast<ReviewFrame*>(window))
                ours.push_back(window);
        return ours;
    }
    void Write(const std::string& name, const std::string& content) { testfiles::WriteFile(Path(name), content); }
    std::string Path(const std::string& name) const { return m_dir / name; }

    SearchFrame& Open()
    {
        auto* frame = new SearchFrame(nullptr);
        frame->Show();
        guitest::PumpUntil([frame] { return frame->IsShownOnScreen(); });
        return *frame;
    }
    // Each file of each group, "R path" for a reference, in the order listed.
    static std::vector<std::string> Listed(const ResultGroups& groups)
    {
        std::vector<std::string> files;
        for (const ReportedGroup& group : groups)
        {
            files.push_back("--");
            for (const ReportedFile& file : group.files)
                files.push_back((file.reference ? "R " : "") + file.path);
        }
        return files;
    }

    testfiles::TempDir m_dir;
    std::optional<testfiles::EnvironmentSetting> m_dataHome;
};
} // namespace

TEST_F(SearchTest, TwoFoldersAndAReferenceGiveTheCommandLinesGroups)
{
    SearchFrame& frame = Open();
    ASSERT_TRUE(frame.AddFolders({Path("photos"), Path("downloads"), Path("backup")}));
    // The role as the list's choice sets it.
    frame.FolderList()->SetTextValue("Reference", 2, 1);
    SearchSettings settings = frame.Settings();
    settings.digestCache = false;
    frame.ShowSettings(settings);
    ASSERT_TRUE(frame.StartSearch());
    ASSERT_TRUE(guitest::PumpUntil([&] { return !frame.Session().IsRunning() && frame.LastReview(); }));

    int status = -1;
    testfiles::RunCommand(std::string(TWINLODE_CLI) + " -q --reference '" + Path("backup") + "' '" + Path("photos") +
                              "' '" + Path("downloads") + "' '" + Path("cli.json") + "'",
                          &status);
    ASSERT_EQ(status, 0);
    SearchResult read;
    ASSERT_FALSE(ReadResult(Path("cli.json"), read));
    const ResultGroups& cli = *read.groups;
    const CleanSelection& shown = frame.LastReview()->Model().Selection();
    ResultGroups window;
    for (std::size_t g = 0; g < shown.GroupCount(); ++g)
        window.push_back(shown.Group(g));
    EXPECT_EQ(Listed(window), Listed(cli));
    EXPECT_EQ(Listed(window).size(), 12u);  // three groups of nine files
    EXPECT_EQ(frame.LastReview()->StatusText(), "3 groups, 0 files marked, 0 B to free");
}

TEST_F(SearchTest, ADropOfTwoFoldersAddsThemAndTheEnginesRulesRefuseAFolderTwice)
{
    Write("odd name %/x", "x");
    SearchFrame& frame = Open();
    ASSERT_EQ(frame.FolderList()->GetDropTarget(), frame.DropTarget());
    // A file manager's drop: text/uri-list, as the toolkit's data object decodes it.
    auto* files = dynamic_cast<wxFileDataObject*>(frame.DropTarget()->GetDataObject());
    ASSERT_NE(files, nullptr);
    const std::string uris = "file://" + Path("photos") + "\r\nfile://" + Path("odd%20name%20%25") + "\r\n";
    ASSERT_TRUE(files->SetData(wxDF_FILENAME, uris.size(), uris.data()));
    ASSERT_EQ(files->GetFilenames().size(), 2u);
    EXPECT_TRUE(frame.DropTarget()->OnDropFiles(10, 10, files->GetFilenames()));
    const SearchSettings settings = frame.Settings();
    ASSERT_EQ(settings.folders.size(), 2u);
    EXPECT_EQ(settings.folders[0].path, Path("photos"));
    EXPECT_EQ(settings.folders[1].path, Path("odd name %"));
    EXPECT_FALSE(settings.folders[1].reference);

    // The same folder by another spelling (named as resolved), and a file, are refused
    // with the engine's words.
    RealDialogs boxes;
    EXPECT_FALSE(frame.AddFolders({Path("photos/again/.."), Path("downloads/b.jpg")}));
    ASSERT_EQ(boxes.All().size(), 1u);
    EXPECT_EQ(boxes.All()[0].message, "folder '" + Path("photos") + "' given twice\ncannot access '" +
                                          Path("downloads/b.jpg") + "': Not a directory");
    EXPECT_EQ(frame.Settings().folders.size(), 2u);
}

TEST_F(SearchTest, ASearchThatFindsNothingSaysHowManyFilesItSearchedAndOpensNoWindow)
{
    SearchFrame& frame = Open();
    ASSERT_TRUE(frame.AddFolders({Path("downloads")}));
    ASSERT_TRUE(frame.StartSearch());
    // The log target the tests put in place of the message box's.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !frame.Session().IsRunning() && !guitest::Logged().empty(); }));
    ASSERT_EQ(guitest::Logged().size(), 1u);
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Searched 4 Files.\nFound 0 duplicates."));
    EXPECT_EQ(frame.LastReview(), nullptr);
    EXPECT_EQ(Ours().size(), 1u);
}

TEST_F(SearchTest, TheSettingsAreRememberedAcrossARestart)
{
    SearchSettings wanted;
    wanted.folders = {{Path("photos"), false}, {Path("backup"), true}};
    wanted.subFolders = false;
    wanted.hidden = false;
    wanted.useFilespec = true;
    wanted.filespec = "*.jpg;*.png";
    wanted.excludes = {"*.tmp", "cache/old"};
    wanted.atLeast = {true, 10, 1};
    wanted.atMost = {true, 2, 3};
    wanted.oneFileSystem = true;
    wanted.searchTrash = true;
    wanted.digestCache = false;
    {
        SearchFrame& frame = Open();
        frame.ShowSettings(wanted);
        frame.Close();
        guitest::PumpUntil([] { return Ours().empty(); }, 2000);
    }
    const SearchSettings again = Open().Settings();
    ASSERT_EQ(again.folders.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(again.folders[k].path, wanted.folders[k].path);
        EXPECT_EQ(again.folders[k].reference, wanted.folders[k].reference);
    }
    EXPECT_EQ(again.subFolders, false);
    EXPECT_EQ(again.hidden, false);
    EXPECT_EQ(again.useFilespec, true);
    EXPECT_EQ(again.filespec, "*.jpg;*.png");
    EXPECT_EQ(again.excludes, wanted.excludes);
    EXPECT_EQ(again.atLeast.Bytes(), 10u * 1024);
    EXPECT_EQ(again.atMost.Bytes(), 2ull << 30);
    EXPECT_TRUE(again.atLeast.use && again.atMost.use);
    EXPECT_EQ(again.oneFileSystem, true);
    EXPECT_EQ(again.searchTrash, true);
    EXPECT_EQ(again.digestCache, false);
}

TEST_F(SearchTest, SearchAgainAfterACleanUpShowsFewerGroupsAndKeepsTheMarksOfUnchangedFiles)
{
    SearchFrame& search = Open();
    ASSERT_TRUE(search.AddFolders({Path("photos"), Path("downloads"), Path("backup")}));
    ASSERT_TRUE(search.StartSearch());
    ASSERT_TRUE(guitest::PumpUntil([&] { return !search.Session().IsRunning() && search.LastReview(); }));
    ReviewFrame& review = *search.LastReview();
    ReviewModel& model = review.Model();
    const auto group = [&](const std::string& file) {
        for (std::size_t f = 0; f < model.Selection().FileCount(); ++f)
            if (model.Selection().File(f).path == Path(file))
                return model.Selection().GroupOf(f);
        ADD_FAILURE() << file;
        return std::size_t{0};
    };
    const auto marked = [&] {
        std::vector<std::string> files;
        for (std::size_t f = 0; f < model.Selection().FileCount(); ++f)
            if (model.Selection().IsMarked(f))
                files.push_back(model.Selection().File(f).path);
        return files;
    };

    // The pictures' copies go to the trash; the text's group stays, unmarked.
    review.MarkAllBut(KeepRule::First);
    model.Clear({group("photos/c.txt")});
    RealDialogs boxes;
    boxes.Answer(wxID_YES);
    review.CleanUpMarked(CleanUpJob::Action::Trash);
    ASSERT_TRUE(guitest::PumpUntil([&] { return boxes.All().size() == 2 && !boxes.AnyOpen() && !review.Session()->IsRunning(); }));
    ASSERT_EQ(review.StatusText(), "1 group, 0 files marked, 0 B to free");

    // The text's two copies marked; then one gets a new modification time, and a new
    // pair appears.
    review.MarkAllBut(KeepRule::First);
    ASSERT_EQ(marked(), (std::vector<std::string>{Path("downloads/c.txt"), Path("backup/c.txt")}));
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("backup/c.txt").c_str(), times, 0), 0);
    Write("photos/new.txt", "a new pair");
    Write("downloads/new.txt", "a new pair");

    review.SearchAgain();
    ASSERT_TRUE(guitest::PumpUntil([&] { return !review.Session()->IsRunning() && !review.StatusText(1).empty(); }));
    ReviewModel& again = review.Model();
    EXPECT_EQ(again.Selection().GroupCount(), 2u);
    EXPECT_EQ(again.ShownGroups().size(), 2u);
    std::vector<std::string> stillMarked;
    for (std::size_t f = 0; f < again.Selection().FileCount(); ++f)
        if (again.Selection().IsMarked(f))
            stillMarked.push_back(again.Selection().File(f).path);
    EXPECT_EQ(stillMarked, std::vector<std::string>{Path("downloads/c.txt")});
    EXPECT_EQ(review.StatusText(), "2 groups, 1 file marked, 15 B to free");
    // The list itself shows the new groups: two group rows and their five files.
    EXPECT_EQ(ControlRows(review.View()), 7u);
}

// Save Report As writes what the command line writes for the same folders and options,
// in each format; after a clean-up, the groups as they stand.
TEST_F(SearchTest, SaveReportAsWritesTheCommandLinesBytesInEachFormat)
{
    SearchFrame& search = Open();
    ASSERT_TRUE(search.AddFolders({Path("photos"), Path("downloads"), Path("backup")}));
    search.FolderList()->SetTextValue("Reference", 2, 1);
    SearchSettings settings = search.Settings();
    settings.digestCache = false;
    settings.excludes = {"*.txt.tmp"};
    search.ShowSettings(settings);
    ASSERT_TRUE(search.StartSearch());
    ASSERT_TRUE(guitest::PumpUntil([&] { return !search.Session().IsRunning() && search.LastReview(); }));
    ReviewFrame& review = *search.LastReview();

    testfiles::MakeDirs(Path("cli"));
    testfiles::MakeDirs(Path("window"));
    for (const std::string name : {"r.json", "r.csv", "r.txt", "r.htm", "r.pdf"})
    {
        int status = -1;
        testfiles::RunCommand(std::string(TWINLODE_CLI) + " -q --exclude '*.txt.tmp' --reference '" + Path("backup") +
                                  "' '" + Path("photos") + "' '" + Path("downloads") + "' '" + Path("cli/" + name) + "'",
                              &status);
        ASSERT_EQ(status, 0) << name;
        ASSERT_TRUE(review.SaveReport(Path("window/" + name))) << name;
        if (name == "r.pdf")
            EXPECT_EQ(testfiles::PdfText(Path("window/" + name)), testfiles::PdfText(Path("cli/" + name)));
        else
            EXPECT_EQ(testfiles::ReadFile(Path("window/" + name)), testfiles::ReadFile(Path("cli/" + name))) << name;
    }

    // The copies of the reference files moved to the trash: their groups leave the
    // saved report.
    review.MarkAllBut(KeepRule::Reference);
    RealDialogs boxes;
    boxes.Answer(wxID_YES);
    review.CleanUpMarked(CleanUpJob::Action::Trash);
    ASSERT_TRUE(guitest::PumpUntil([&] { return boxes.All().size() == 2 && !boxes.AnyOpen() && !review.Session()->IsRunning(); }));
    ASSERT_TRUE(review.SaveReport(Path("window/after.json")));
    SearchResult after;
    ASSERT_FALSE(ReadResult(Path("window/after.json"), after));
    EXPECT_EQ(Listed(*after.groups),
              (std::vector<std::string>{"--", Path("photos/b.jpg"), Path("downloads/b.jpg")}));

    // Never inside a searched folder, where the next search would count it.
    guitest::ClearRecords();
    EXPECT_FALSE(review.SaveReport(Path("photos/r.json")));
    EXPECT_FALSE(testfiles::Exists(Path("photos/r.json")));
    EXPECT_FALSE(guitest::Logged().empty());
}
