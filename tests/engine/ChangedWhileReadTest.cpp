// SPDX-License-Identifier: MIT
// Files that change while the run reads them: a file is never reported with bytes it
// did not have, never read past the length measured (a device in a file's place would
// give bytes for ever), and one that is no longer the regular file measured is never
// reported. Each case changes the files at the moment of the read it is about.
#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/compare/CopyFinder.h"
#include "engine/os/FileDescriptor.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;
using Kind = CopyFinder::Outcome::Kind;

namespace
{
void Append(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

class ChangedWhileReadTest : public EngineTest
{
protected:
    testfiles::RunResult RunTree(testfiles::RecordingReceiver& receiver)
    {
        return testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);
    }
};

// Two copies compared in lockstep, each appended to (differently) right after the
// read that reached their measured end. A finder that went on reading after a short
// read, a whole block further, would skip the first byte appended and call the two
// copies of content neither of them ever had.
TEST_F(ChangedWhileReadTest, CopiesGrownAtTheirEndAreNotCalledCopiesOfWhatTheyNeverHeld)
{
    const std::string common = RandomBytes(300'000, 5);
    const std::string paths[] = {tmp / "a", tmp / "b"};
    for (const std::string& path : paths)
        WriteFile(path, common);

    bool appended = false;
    CopyFinder finder([] { return false; },
                      [&](std::size_t) {
                          if (appended)
                              return;
                          appended = true;
                          Append(paths[0], "Xtail");
                          Append(paths[1], "Ytail");
                      });
    std::vector<CopyFinder::Outcome> outcomes(2);
    finder.Process([&](std::size_t k) { return OpenFileAt(AT_FDCWD, paths[k].c_str(), common.size()); }, 0, 2,
                   common.size(), outcomes.data());

    for (std::size_t k = 0; k < 2; ++k)
        if (outcomes[k].kind == Kind::Copy)
            EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(common)) << "file " << k;
        else
            EXPECT_EQ(outcomes[k].kind, Kind::Changed) << "file " << k;

    // The whole run leaves them out, and says why.
    testfiles::MakeDirs(Tree());
    for (const char* name : {"a", "b"})
        WriteFile(Tree() + "/" + name, common);
    testfiles::RecordingReceiver receiver;
    receiver.onHashingBytes = [&, done = false](std::uint64_t read) mutable {
        if (done || read < 2 * common.size())
            return;
        done = true;
        Append(Tree() + "/a", "Xtail");
        Append(Tree() + "/b", "Ytail");
    };
    const auto result = RunTree(receiver);
    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    EXPECT_EQ(result.outcome.duplicates, 0u) << Utf8(testfiles::OutcomeText(result.outcome));
    for (const char* name : {"a", "b"})
    {
        const std::string changed = "File changed while it was read: " + Tree() + "/" + name;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), changed), 1) << Utf8(testfiles::OutcomeText(result.outcome));
    }
}

// A device that gives bytes for ever, opened where files of 100,000 bytes were
// measured: read one byte past that length and no further, whether the files are
// compared in lockstep or (more of them than are held open at once) hashed one by one.
TEST_F(ChangedWhileReadTest, AFileIsNeverReadPastItsMeasuredLength)
{
    constexpr std::uint64_t kMeasured = 100'000;
    for (const std::size_t count : {std::size_t{2}, std::size_t{130}})
    {
        std::atomic<std::uint64_t> bytesRead{0};
        // Ends a finder that would read for ever, so that the case fails instead of hanging.
        std::atomic<int> polls{0};
        CopyFinder finder([&] { return ++polls > 100'000; }, [](std::size_t) {});
        std::vector<CopyFinder::Outcome> outcomes(count);
        finder.Process(
            [&](std::size_t) {
                OpenFile file = OpenFileAt(AT_FDCWD, "/dev/zero", kMeasured);
                file.bytesRead = &bytesRead;
                return file;
            },
            0, count, kMeasured, outcomes.data());
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_EQ(outcomes[k].kind, Kind::Changed) << count << " files, file " << k;
        EXPECT_LE(bytesRead.load(), count * (kMeasured + 1 + 2 * 4096)) << count << " files";
    }
}

// A FIFO put in a small file's place after the files were measured, its writer sending
// the bytes of the file's copy each time they are read.
TEST_F(ChangedWhileReadTest, AFifoInAFilesPlaceIsNotReported)
{
    const std::string bytes = RandomBytes(4'000, 6);  // one write to a pipe, never split
    WriteFile(Tree() + "/copy", bytes);
    WriteFile(Tree() + "/fifo", bytes);
    std::atomic<bool> stop{false};
    std::thread writer;
    testfiles::RecordingReceiver receiver;
    testfiles::AtStep(receiver, Step::HashFiles, [&] {
        const std::string fifo = Tree() + "/fifo";
        ASSERT_EQ(unlink(fifo.c_str()), 0);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // Opened for reading and writing, so that it neither waits for a reader nor
        // leaves the run's reads without a writer.
        const int fd = open(fifo.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        writer = std::thread([&stop, fd, bytes] {
            while (!stop)
            {
                int queued = 0;
                if (ioctl(fd, FIONREAD, &queued) == 0 && queued == 0)
                {
                    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            close(fd);
        });
    });
    const auto result = RunTree(receiver);
    stop = true;
    if (writer.joinable())
        writer.join();

    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    EXPECT_EQ(result.outcome.duplicates, 0u) << Utf8(testfiles::OutcomeText(result.outcome));
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "File is not Readable: " + Tree() + "/fifo"), 1)
        << Utf8(testfiles::OutcomeText(result.outcome));
}
} // namespace
