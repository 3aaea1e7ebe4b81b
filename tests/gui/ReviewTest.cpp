// SPDX-License-Identifier: MIT
// The review window for real: a JSON result of a search opened in it, marks set by a
// rule and by the keyboard, and the marked copies moved to a trash under a temporary
// data home, checked on disk; a file changed since the search left alone with its
// reason; a clean-up cancelled before its first copy.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/RunSession.h"
#include "app/review/DetailsPane.h"
#include "app/review/OpenReport.h"
#include "app/review/ReviewFrame.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/FileSystemKind.h"
#include "engine/os/SharedExtents.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/RunSessionProbe.h"
#include "tests/support/DrawnCells.h"
#include "tests/support/MountedFileSystem.h"
#include "tests/support/RealDialogs.h"
#include "tests/support/RunWorker.h"
#include "tests/support/TestFiles.h"

namespace
{
class ReviewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        guitest::ClearRecords();
        // Each box is shown for real and answered by the test's RealDialogs.
        guitest::CatchUnexpectedDialogs(false);
        const char* data = std::getenv("XDG_DATA_HOME");
        m_dataHome = data ? data : "";
        setenv("XDG_DATA_HOME", (m_dir / "data-home").c_str(), 1);
        // Three groups: a pair, a pair, and three files of one content.
        Write("pair-a/one.txt", "first pair");
        Write("pair-b/one.txt", "first pair");
        Write("pair-a/two.txt", "second pair!");
        Write("pair-b/two.txt", "second pair!");
        Write("a/three.txt", "three of a kind");
        Write("b/three.txt", "three of a kind");
        Write("c/three.txt", "three of a kind");
        const SearchJob job = testfiles::JobFor(m_dir / "tree", Report());
        ASSERT_TRUE(testfiles::IsSummary(testfiles::RunJob(job).outcome, 7, 7));
    }
    void TearDown() override
    {
        if (!m_opened.empty())
            setenv("TWINLODE_TEST_OPENED", m_opened.c_str(), 1);
        if (m_frame)
            m_frame->Destroy();
        guitest::PumpUntil([this] { return !m_frame; }, 2000);
        guitest::CatchUnexpectedDialogs(true);
        if (m_dataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
    }

    void Write(const std::string& name, const std::string& content) { testfiles::WriteFile(Tree(name), content); }
    std::string Tree(const std::string& name) const { return m_dir / ("tree/" + name); }
    std::string Report() const { return m_dir / "report.json"; }
    std::string Trashed(const std::string& name) const { return m_dir / ("data-home/Trash/files/" + name); }

    ReviewFrame& Open()
    {
        m_frame = OpenReportForReview(nullptr, Report());
        EXPECT_TRUE(m_frame);
        guitest::PumpUntil([this] { return m_frame->IsShownOnScreen(); });
        return *m_frame;
    }
    // Runs the clean-up as the menu does, with its confirmation answered Yes, until its
    // summary box is closed.
    void CleanUp(CleanUpJob::Action action, RealDialogs& boxes)
    {
        boxes.Answer(wxID_YES);
        m_frame->CleanUpMarked(action);
        ASSERT_TRUE(guitest::PumpUntil([&] {
            return boxes.All().size() == 2 && !boxes.AnyOpen() && !m_frame->Session()->IsRunning();
        }));
    }
    // The paths shown, in the order shown (a group as "group").
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        ReviewModel& model = m_frame->Model();
        for (unsigned row = 0; row < model.GetCount(); ++row)
        {
            const wxDataViewItem item = model.GetItem(row);
            rows.push_back(model.IsGroup(item) ? "group" : model.Selection().File(model.IndexOf(item)).path);
        }
        return rows;
    }
    wxString Note(const std::string& path)
    {
        ReviewModel& model = m_frame->Model();
        for (std::size_t f = 0; f < model.Selection().FileCount(); ++f)
            if (model.Selection().File(f).path == path)
            {
                wxVariant value;
                model.GetValue(value, model.FileItem(f), ReviewModel::kOutcome);
                return value.GetString();
            }
        return "no such file";
    }

    // Where the fake viewer writes what it was asked to open, for this test alone.
    std::string OpenedRecord()
    {
        if (m_opened.empty())
            m_opened = std::getenv("TWINLODE_TEST_OPENED");
        setenv("TWINLODE_TEST_OPENED", (m_dir / "opened.txt").c_str(), 1);
        return m_dir / "opened.txt";
    }
    void Select(const std::string& path)
    {
        ReviewModel& model = m_frame->Model();
        for (std::size_t f = 0; f < model.Selection().FileCount(); ++f)
            if (model.Selection().File(f).path == path)
            {
                m_frame->View()->Select(model.FileItem(f));
                m_frame->View()->SetCurrentItem(model.FileItem(f));
            }
    }

    testfiles::TempDir m_dir;
    wxWeakRef<ReviewFrame> m_frame;
    std::string m_dataHome;
    std::string m_opened;
};
} // namespace

TEST_F(ReviewTest, ARuleThenMoveToTrashMovesTheMarkedCopiesAndNothingElse)
{
    ReviewFrame& frame = Open();
    EXPECT_EQ(frame.GetTitle(), "report.json - Review Duplicates");
    frame.MarkAllBut(KeepRule::First);
    EXPECT_EQ(frame.StatusText(), "3 groups, 4 files marked, 52 B to free");

    RealDialogs boxes;
    CleanUp(CleanUpJob::Action::Trash, boxes);
    EXPECT_EQ(boxes.All()[0].message.BeforeFirst('\n'), "Move 4 files (52 B) to the trash?");
    EXPECT_EQ(boxes.All()[1].message, "Moved 4 files (52 B) to the trash.");

    // The first of each group stays where it was; the others are in the trash, whole.
    for (const char* kept : {"a/three.txt", "pair-a/one.txt", "pair-a/two.txt"})
        EXPECT_TRUE(testfiles::Exists(Tree(kept))) << kept;
    for (const char* gone : {"b/three.txt", "c/three.txt", "pair-b/one.txt", "pair-b/two.txt"})
        EXPECT_FALSE(testfiles::Exists(Tree(gone))) << gone;
    EXPECT_EQ(testfiles::ReadFile(Trashed("three.txt")), "three of a kind");
    EXPECT_EQ(testfiles::ReadFile(Trashed("one.txt")), "first pair");
    EXPECT_TRUE(testfiles::Exists(m_dir / "data-home/Trash/info/one.txt.trashinfo"));
    // Each group is down to one file: resolved, it leaves the list.
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_EQ(frame.StatusText(), "0 groups, 0 files marked, 0 B to free");
    EXPECT_EQ(frame.StatusText(1), "3 groups were resolved.");
}

// Undo puts back what the Move to Trash moved, each file checked again: a name taken
// meanwhile keeps its new file, and the trashed one stays in the trash with its reason.
TEST_F(ReviewTest, UndoPutsBackWhatWasMovedAndLeavesAFileWhoseNameIsTaken)
{
    ReviewFrame& frame = Open();
    frame.MarkAllBut(KeepRule::First);
    RealDialogs boxes;
    CleanUp(CleanUpJob::Action::Trash, boxes);
    ASSERT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_EQ(ControlRows(frame.View()), 0u);
    Write("pair-b/one.txt", "a new file here");

    frame.UndoMoveToTrash();
    ASSERT_TRUE(guitest::PumpUntil([&] { return boxes.All().size() == 3 && !boxes.AnyOpen() && !frame.Session()->IsRunning(); }));
    EXPECT_EQ(boxes.All()[2].message, "Put back 3 files from the trash.\n1 file stays in the trash:\n" +
                                          Tree("pair-b/one.txt") + ": its name is taken by another file");
    for (const auto& [name, content] : std::vector<std::pair<const char*, const char*>>{
             {"b/three.txt", "three of a kind"}, {"c/three.txt", "three of a kind"}, {"pair-b/two.txt", "second pair!"}})
        EXPECT_EQ(testfiles::ReadFile(Tree(name)), content) << name;
    EXPECT_EQ(testfiles::ReadFile(Tree("pair-b/one.txt")), "a new file here");
    EXPECT_EQ(testfiles::ReadFile(Trashed("one.txt")), "first pair");
    EXPECT_EQ(testfiles::Listing(m_dir / "data-home/Trash/files"), std::vector<std::string>{"one.txt"});
    // The groups put back are listed again; the one still in the trash is not.
    EXPECT_EQ(frame.StatusText(), "2 groups, 0 files marked, 0 B to free");
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "group"), 2);
    // The list itself shows them again, not its empty rows of before.
    EXPECT_EQ(ControlRows(frame.View()), rows.size());

    // Tried again, the file still cannot go back, and nothing else moves.
    frame.UndoMoveToTrash();
    ASSERT_TRUE(guitest::PumpUntil([&] { return boxes.All().size() == 4 && !boxes.AnyOpen() && !frame.Session()->IsRunning(); }));
    EXPECT_EQ(boxes.All()[3].message.BeforeFirst('\n'), "Put back 0 files from the trash.");
    EXPECT_EQ(testfiles::ReadFile(Tree("pair-b/one.txt")), "a new file here");
}

// The details of the file selected, as they are now: a picture previewed at most 320
// pixels wide, a text's first lines, and a name that leads to a FIFO since the search
// shown as such without waiting for a writer.
TEST_F(ReviewTest, TheDetailsPaneShowsTheSelectedFileAsItIsNow)
{
    ReviewFrame& frame = Open();
    frame.ShowDetails(true);
    // Clicked, as a person selects a row: the selection event brings the details.
    ReviewModel& model = frame.Model();
    std::size_t index = 0;
    while (model.Selection().File(index).path != Tree("b/three.txt"))
        ++index;
    const wxDataViewItem item = model.FileItem(index);
    frame.View()->EnsureVisible(item);
    guitest::PumpUntil([] { return false; }, 200);
    const wxRect rect = frame.View()->GetItemRect(item, frame.View()->GetColumn(ReviewModel::kName));
    wxUIActionSimulator mouse;
    mouse.MouseMove(frame.View()->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    mouse.MouseClick();
    mouse.MouseMove(0, 0);  // off the list, for the tests after this one
    ASSERT_TRUE(guitest::PumpUntil([&] { return frame.Details()->Facts().StartsWith(Tree("b/three.txt")); }));
    EXPECT_TRUE(frame.Details()->Facts().Contains("Size: 15 B (15 bytes)")) << frame.Details()->Facts();
    EXPECT_EQ(frame.Details()->TextPreview(), "three of a kind");

    DetailsPane& pane = *frame.Details();
    wxImage picture(640, 200);
    ASSERT_TRUE(picture.SaveFile(m_dir / "wide.png", wxBITMAP_TYPE_PNG));
    testfiles::WriteFile(m_dir / "lines.txt", "one\ntwo\n\xC3\xA9t\xC3\xA9\n");
    ASSERT_EQ(mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    struct Row
    {
        std::string name;
        wxSize image;
        wxString text;
        wxString factsHold;
    };
    const std::vector<Row> rows = {
        {"wide.png", wxSize(320, 100), "", "Size: "},
        {"lines.txt", wxSize(), wxString::FromUTF8("one\ntwo\n\xC3\xA9t\xC3\xA9\n"), "Owner: "},
        {"fifo", wxSize(), "", "not a regular file now"},
        {"missing", wxSize(), "", "No such file or directory"},
    };
    for (const Row& row : rows)
    {
        pane.ShowFile(m_dir / row.name);
        EXPECT_EQ(pane.ImageSize(), row.image) << row.name;
        EXPECT_EQ(pane.TextPreview(), row.text) << row.name;
        EXPECT_TRUE(pane.Facts().Contains(row.factsHold)) << row.name << ": " << pane.Facts();
    }
}

// Share Storage is offered where a marked file's file system can share (here a loop-
// mounted btrfs), and each copy then shares the kept file's extents, still a file of
// its own; on the test's own folder it is not offered.
TEST_F(ReviewTest, ShareStorageSharesTheMarkedCopiesWhereTheFileSystemCan)
{
    const auto shareOffered = [](ReviewFrame& frame) {
        const int id = frame.GetMenuBar()->FindMenuItem("File", "Share Storage...");
        frame.UpdateWindowUI();
        return id != wxNOT_FOUND && frame.GetMenuBar()->IsEnabled(id);
    };
    {
        ReviewFrame& frame = Open();
        frame.MarkAllBut(KeepRule::First);
        const bool offered = shareOffered(frame);
        frame.Destroy();
        guitest::PumpUntil([this] { return !m_frame; }, 2000);
        if (!FileSystemCanShare(Tree("a/three.txt")))
        {
            EXPECT_FALSE(offered);
        }
    }

    testfiles::MountedFileSystem btrfs(testfiles::MountedFileSystem::Kind::Btrfs, m_dir / "btrfs", m_dir / "scratch");
    if (!btrfs.Unavailable().empty())
    {
        GTEST_SKIP() << "no btrfs to mount: " << btrfs.Unavailable();
    }
    const std::string bytes = testfiles::RandomBytes(1 << 20, 7);
    testfiles::WriteFile(m_dir / "btrfs/a-kept.bin", bytes);
    testfiles::WriteFile(m_dir / "btrfs/b-copy.bin", bytes);
    struct stat before{};
    ASSERT_EQ(stat((m_dir / "btrfs/b-copy.bin").c_str(), &before), 0);
    int status = -1;
    testfiles::RunCommand(std::string(TWINLODE_CLI) + " -q --force '" + m_dir / "btrfs" + "' '" + Report() + "'", &status);
    ASSERT_EQ(status, 0);

    ReviewFrame& frame = Open();
    frame.MarkAllBut(KeepRule::First);
    ASSERT_TRUE(shareOffered(frame));
    RealDialogs boxes;
    CleanUp(CleanUpJob::Action::Dedupe, boxes);
    EXPECT_EQ(boxes.All()[0].title, "Share Storage");
    EXPECT_EQ(boxes.All()[1].message, "Shared the storage of 1 file (1.0 MB).");
    EXPECT_EQ(Note(m_dir / "btrfs/b-copy.bin"), "shares storage with " + (m_dir / "btrfs/a-kept.bin"));
    const FileDescriptor kept(open((m_dir / "btrfs/a-kept.bin").c_str(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor copy(open((m_dir / "btrfs/b-copy.bin").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(SharesAllExtents(kept.get(), copy.get()));
    struct stat after{};
    ASSERT_EQ(fstat(copy.get(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(testfiles::ReadFile(m_dir / "btrfs/b-copy.bin"), bytes);
    frame.Destroy();
    guitest::PumpUntil([this] { return !m_frame; }, 2000);
}

// What the list draws after a rule, read from the display: each box a rule changed is
// drawn again at once, without the mouse passing over its row.
TEST_F(ReviewTest, ARuleRedrawsEveryBoxItChanged)
{
    ReviewFrame& frame = Open();
    ReviewModel& model = frame.Model();
    wxDataViewCtrl* view = frame.View();
    // The first group shown: its row, its first file's (kept) and its second file's.
    const std::size_t g = model.ShownGroups().front();
    const unsigned groupRow = model.GetRow(model.GroupItem(g));
    const unsigned keptRow = model.GetRow(model.FileItem(model.Selection().FirstFile(g)));
    const unsigned copyRow = model.GetRow(model.FileItem(model.Selection().FirstFile(g) + 1));
    const auto drawn = [&](unsigned row) { return DrawnCell(view, row, ReviewModel::kMark); };
    // The pointer, where an earlier test left it on the shared display, would light up
    // the row under it whenever the list draws it.
    wxUIActionSimulator().MouseMove(0, 0);
    // Drawn once, then left alone: what is on the display is what stays there.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !drawn(copyRow).empty() && drawn(copyRow) == drawn(keptRow); }));
    wxMilliSleep(200);
    guitest::PumpUntil([] { return false; }, 200);
    const std::vector<std::uint8_t> unmarked = drawn(copyRow);
    const std::vector<std::uint8_t> groupNone = drawn(groupRow);

    frame.MarkAllBut(KeepRule::First);
    EXPECT_TRUE(guitest::PumpUntil([&] { return drawn(copyRow) != unmarked; }, 3000))
        << "the marked copy's box was not drawn again";
    EXPECT_TRUE(guitest::PumpUntil([&] { return drawn(groupRow) != groupNone; }, 3000))
        << "the group's box was not drawn again";
    // Read once the display has settled: a row read while the list repaints can show
    // half a frame.
    EXPECT_TRUE(guitest::PumpUntil([&] { return drawn(keptRow) == unmarked; }, 3000))
        << "the kept file's box was drawn marked";

    frame.ClearMarks();
    EXPECT_TRUE(guitest::PumpUntil([&] { return drawn(copyRow) == unmarked && drawn(groupRow) == groupNone; }, 3000))
        << "the cleared boxes were not drawn again";
}

TEST_F(ReviewTest, AFileChangedSinceTheSearchIsLeftAloneWithItsReason)
{
    ReviewFrame& frame = Open();
    frame.MarkAllBut(KeepRule::First);
    // Same size, other bytes: only the check at the moment of acting can tell.
    Write("pair-b/one.txt", "FIRST PAIR");

    RealDialogs boxes;
    CleanUp(CleanUpJob::Action::Trash, boxes);
    EXPECT_EQ(boxes.All()[1].message,
              "Moved 3 files (42 B) to the trash.\n1 file was left alone: the last column says why.");
    EXPECT_EQ(testfiles::ReadFile(Tree("pair-b/one.txt")), "FIRST PAIR");
    EXPECT_FALSE(Note(Tree("pair-b/one.txt")).empty());
    EXPECT_NE(std::find(Rows().begin(), Rows().end(), Tree("pair-b/one.txt")), Rows().end());
}

TEST_F(ReviewTest, SpaceMarksTheSelectedFilesButNeverTheLastOfAGroup)
{
    ReviewFrame& frame = Open();
    ReviewModel& model = frame.Model();
    // The pair of "first pair": the last group shown.
    const std::size_t g = model.ShownGroups().back();
    wxDataViewItemArray both;
    both.push_back(model.FileItem(model.Selection().FirstFile(g)));
    both.push_back(model.FileItem(model.Selection().FirstFile(g) + 1));
    frame.View()->SetSelections(both);
    frame.View()->SetFocus();
    wxUIActionSimulator().Char(WXK_SPACE);
    ASSERT_TRUE(guitest::PumpUntil([&] { return model.Selection().MarkedFiles() == 1; }));
    EXPECT_EQ(frame.StatusText(1), "the last unmarked file of a group is kept");
    EXPECT_TRUE(model.Selection().IsMarked(model.Selection().FirstFile(g)));
    EXPECT_FALSE(model.Selection().IsMarked(model.Selection().FirstFile(g) + 1));
    EXPECT_EQ(frame.StatusText(), "3 groups, 1 file marked, 10 B to free");

    // A click on a check box changes the value as the check box's renderer does.
    frame.SetStatusText(wxString(), 1);
    wxVariant checked;
    checked << wxDataViewCheckIconText(wxString(), wxNullIcon, wxCHK_CHECKED);
    EXPECT_TRUE(model.ChangeValue(checked, model.FileItem(model.Selection().FirstFile(g) + 1), ReviewModel::kMark));
    ASSERT_TRUE(guitest::PumpUntil([&] { return !frame.StatusText(1).empty(); }));
    EXPECT_EQ(frame.StatusText(1), "the last unmarked file of a group is kept");
    EXPECT_FALSE(model.Selection().IsMarked(model.Selection().FirstFile(g) + 1));
}

TEST_F(ReviewTest, CancelledBeforeItsFirstCopyTheCleanUpTouchesNothing)
{
    ReviewFrame& frame = Open();
    frame.MarkAllBut(KeepRule::First);
    RealDialogs boxes;
    boxes.Answer(wxID_YES);
    {
        // The worker waits at its first report, before its first copy, until the
        // cancel is on record.
        wxCriticalSectionLocker hold(RunSessionProbe::ProgressLock(*frame.Session()));
        frame.CleanUpMarked(CleanUpJob::Action::HardLink);
        ASSERT_TRUE(guitest::PumpUntil([] { return guitest::ProgressDialog() != nullptr; }));
        wxWindow* cancel = guitest::ProgressDialog()->FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        guitest::Click(cancel);
        ASSERT_TRUE(guitest::PumpUntil([&] { return frame.Session()->IsCancelRequested(); }));
    }
    ASSERT_TRUE(guitest::PumpUntil(
        [&] { return boxes.All().size() == 2 && !boxes.AnyOpen() && !frame.Session()->IsRunning(); }));
    EXPECT_EQ(boxes.All()[1].message.BeforeFirst('\n'), "Stopped. Replaced 0 files (0 B) by hard links.");
    for (const char* name : {"a/three.txt", "b/three.txt", "c/three.txt", "pair-b/one.txt"})
    {
        struct stat st{};
        ASSERT_EQ(stat(Tree(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_nlink, 1u) << name;
    }
    EXPECT_EQ(frame.Model().Selection().MarkedFiles(), 4u);
}

TEST_F(ReviewTest, AFileThatIsNoReportIsRefusedWithWhy)
{
    struct Row
    {
        std::string content;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"not json at all", "not a Twinlode JSON result with file keys"},
        {"{\"version\": \"Twinlode 1.1\", \"start_folders\": [], \"groups\": [{\"sha256\": \"AB\", \"size\": 1, "
         "\"files\": []}]}",
         "group 1 has fewer than two files"},
    };
    for (const Row& row : rows)
    {
        testfiles::WriteFile(Report(), row.content);
        guitest::ClearRecords();
        EXPECT_EQ(OpenReportForReview(nullptr, Report()), nullptr);
        EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Cannot review \"" + Report() + "\": " + row.why + "."))
            << row.why;
    }
    EXPECT_EQ(OpenReportForReview(nullptr, m_dir / "missing.json"), nullptr);
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Cannot review \"" + (m_dir / "missing.json") + "\": No such file or directory."));
}

TEST_F(ReviewTest, ReplaceByHardLinksLinksEachMarkedCopyToTheFileKept)
{
    ReviewFrame& frame = Open();
    frame.MarkAllButIn(Tree("pair-b"));
    EXPECT_EQ(frame.StatusText(), "3 groups, 2 files marked, 22 B to free");
    EXPECT_EQ(frame.StatusText(1), "1 group was left as it was, to keep a file.");
    RealDialogs boxes;
    CleanUp(CleanUpJob::Action::HardLink, boxes);
    EXPECT_EQ(boxes.All()[1].message, "Replaced 2 files (22 B) by hard links.");
    struct stat kept{}, copy{};
    ASSERT_EQ(stat(Tree("pair-b/one.txt").c_str(), &kept), 0);
    ASSERT_EQ(stat(Tree("pair-a/one.txt").c_str(), &copy), 0);
    EXPECT_EQ(kept.st_ino, copy.st_ino);
    // The group of three has no file in the folder: marking all of it was refused.
    for (const char* name : {"a/three.txt", "b/three.txt", "c/three.txt"})
    {
        ASSERT_EQ(stat(Tree(name).c_str(), &kept), 0);
        EXPECT_EQ(kept.st_nlink, 1u) << name;
    }
    EXPECT_EQ(Note(Tree("pair-a/one.txt")), "linked to " + Tree("pair-b/one.txt"));
}

TEST_F(ReviewTest, OpenAndShowInFolderHandTheFileOrItsFolderToTheDesktop)
{
    const std::string record = OpenedRecord();
    ReviewFrame& frame = Open();
    Select(Tree("b/three.txt"));
    frame.OpenSelected();
    // Each launch runs on its own, and a later one may write its line first: the file's
    // line is awaited before the folder is asked for.
    ASSERT_TRUE(guitest::PumpUntilLines(record, 1));
    EXPECT_EQ(testfiles::ReadFile(record), Tree("b/three.txt") + "\n");
    // Without a file manager on the session bus, the folder opens.
    frame.ShowSelectedInFolder();
    ASSERT_TRUE(guitest::PumpUntilLines(record, 2));
    ASSERT_TRUE(guitest::PumpUntil([] { return guitest::ChildProcesses() == 0; }));
    EXPECT_EQ(testfiles::ReadFile(record), Tree("b/three.txt") + "\n" + Tree("b") + "\n");
}

TEST_F(ReviewTest, TheWindowKeepsItsSizeAndColumnWidths)
{
    ReviewFrame& frame = Open();
    frame.SetSize(900, 500);
    frame.View()->GetColumn(ReviewModel::kFolder)->SetWidth(333);
    // GTK takes a width the next time it lays the columns out.
    ASSERT_TRUE(guitest::PumpUntil([&] { return frame.View()->GetColumn(ReviewModel::kFolder)->GetWidth() == 333; }));
    frame.Close();
    ASSERT_TRUE(guitest::PumpUntil([this] { return !m_frame; }));

    ReviewFrame& again = Open();
    EXPECT_EQ(again.GetSize(), wxSize(900, 500));
    EXPECT_EQ(again.View()->GetColumn(ReviewModel::kFolder)->GetWidth(), 333);
}

TEST_F(ReviewTest, ClosedDuringACleanUpTheWindowStopsItThenCloses)
{
    ReviewFrame& frame = Open();
    frame.MarkAllBut(KeepRule::First);
    RealDialogs boxes;
    boxes.Answer(wxID_YES);
    {
        wxCriticalSectionLocker hold(RunSessionProbe::ProgressLock(*frame.Session()));
        frame.CleanUpMarked(CleanUpJob::Action::Trash);
        ASSERT_TRUE(frame.Session()->IsRunning());
        frame.Close();
        EXPECT_TRUE(m_frame);
        EXPECT_TRUE(frame.Session()->IsCancelRequested());
    }
    ASSERT_TRUE(guitest::PumpUntil([this] { return !m_frame; }));
    // Only the confirmation was shown; the stopped clean-up touched nothing.
    EXPECT_EQ(boxes.All().size(), 1u);
    for (const char* name : {"b/three.txt", "c/three.txt", "pair-b/one.txt", "pair-b/two.txt"})
        EXPECT_TRUE(testfiles::Exists(Tree(name))) << name;
}

TEST_F(ReviewTest, ARuleReachesOnlyTheGroupsInSight)
{
    ReviewFrame& frame = Open();
    struct Row
    {
        const char* filter;
        bool selectedOnly;
        std::uint64_t marked;
        const char* word;
    };
    const std::vector<Row> rows = {
        {"pair-b", false, 2, ""},
        {"none such", false, 0, "No group matches the filter."},
        {"", true, 0, "Select the groups to mark first."},
        {"", false, 4, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.filter);
        frame.ClearMarks();
        frame.Filter()->SetValue(row.filter);  // sends the text event, as typing does
        frame.View()->UnselectAll();
        frame.GetMenuBar()->Check(frame.GetMenuBar()->FindMenuItem("Mark", "In Selected Groups Only"), row.selectedOnly);
        frame.MarkAllBut(KeepRule::First);
        EXPECT_EQ(frame.Model().Selection().MarkedFiles(), row.marked);
        EXPECT_EQ(frame.StatusText(1), row.word);
        // The folder holds a file of the group of three only: the pairs it would mark
        // whole are left as the first rule marked them.
        frame.MarkAllButIn(Tree("a"));
        EXPECT_EQ(frame.Model().Selection().MarkedFiles(), row.marked);
    }
}
