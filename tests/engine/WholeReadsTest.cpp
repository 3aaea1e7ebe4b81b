// SPDX-License-Identifier: MIT
// Small files read whole, many per system call or one by one: each file is answered
// once, with all of its bytes, or with why it could not be read, whatever the batch
// boundaries and however the caller's folder handles come and go.
#include <filesystem>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/read/WholeReads.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;

namespace
{
struct Answer
{
    int answers = 0;
    WholeReads::Read read;
    std::string bytes;
};

class WholeReadsTest : public EngineTest, public testing::WithParamInterface<WholeReads::Calls>
{
protected:
    // Whether `reads` cannot read as this case asks: the kernel refuses io_uring.
    bool RingRefused(const WholeReads& reads) const
    {
        return GetParam() == WholeReads::Calls::Batched && !reads.Batched();
    }

    // Reads `members` through `reads`, keeping each answer by file.
    std::map<std::size_t, Answer> ReadAll(WholeReads& reads, const std::vector<std::size_t>& members)
    {
        std::map<std::size_t, Answer> answers;
        reads.ForEach(members, [] { return false; }, [&](const WholeReads::Read& read) {
            Answer& a = answers[read.k];
            ++a.answers;
            a.read = read;
            if (read.openError == 0 && read.readError == 0)
                a.bytes.assign(reinterpret_cast<const char*>(read.bytes), read.length);
        });
        return answers;
    }
};

INSTANTIATE_TEST_SUITE_P(Calls, WholeReadsTest, testing::Values(WholeReads::Calls::Batched, WholeReads::Calls::Plain),
                         [](const testing::TestParamInfo<WholeReads::Calls>& info) {
                             return info.param == WholeReads::Calls::Batched ? "Batched" : "Plain";
                         });

// More files than one call takes and more bytes than one batch holds, in many
// folders. The caller keeps one folder handle open at a time, so that handle numbers
// are reused for other folders while a batch is being filled.
TEST_P(WholeReadsTest, EveryFileComesOnceWithAllItsBytes)
{
    struct File
    {
        std::uint32_t folder;
        std::string name;
        std::string bytes;
    };
    std::vector<File> files;
    for (std::uint32_t folder = 0; folder < 150; ++folder)
    {
        const std::string dir = tmp / ("d" + std::to_string(folder));
        std::filesystem::create_directory(dir);
        for (unsigned j = 0; j <= folder % 3; ++j)
        {
            const std::size_t size = (folder * 7 + j) % 10 == 0 ? WholeReads::kMostBytes : (folder * 131 + j) % 5000;
            files.push_back({folder, "f" + std::to_string(j), RandomBytes(size, folder * 3 + j)});
            testfiles::WriteFile(dir + "/" + files.back().name, files.back().bytes);
        }
    }

    std::vector<std::atomic<std::uint64_t>> bytesRead(files.size());
    std::unique_ptr<FileDescriptor> handle;
    WholeReads reads(
        [&](std::size_t k) {
            handle.reset();  // the previous folder's number is free again
            handle = std::make_unique<FileDescriptor>(
                open((tmp / ("d" + std::to_string(files[k].folder))).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            WholeReads::Place place;
            place.folder = handle->get();
            place.folderId = files[k].folder;
            place.name = files[k].name.c_str();
            place.size = files[k].bytes.size();
            place.bytesRead = &bytesRead[k];
            return place;
        },
        GetParam());
    if (RingRefused(reads))
        GTEST_SKIP() << "the kernel refuses io_uring here: the batched reads are not tested";
    std::vector<std::size_t> members(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
        members[k] = k;
    const auto answers = ReadAll(reads, members);

    ASSERT_EQ(answers.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
    {
        const Answer& a = answers.at(k);
        EXPECT_EQ(a.answers, 1) << "file " << k;
        EXPECT_EQ(a.read.openError, 0) << "file " << k;
        EXPECT_EQ(a.read.readError, 0) << "file " << k;
        EXPECT_TRUE(a.read.asMeasured) << "file " << k;
        EXPECT_TRUE(a.bytes == files[k].bytes) << "file " << k << " of " << files[k].bytes.size() << " bytes";
        EXPECT_EQ(bytesRead[k].load(), files[k].bytes.size()) << "file " << k;
    }
}

// Files of many folders read while few descriptors are left: a batch that cannot
// hold its own handle on another folder is not an answer that the file cannot be
// opened; every file is read all the same.
TEST_P(WholeReadsTest, FewDescriptorsLeftLoseNoFile)
{
    std::vector<std::string> names;
    for (int k = 0; k < 100; ++k)
    {
        names.push_back(tmp / ("d" + std::to_string(k)));
        testfiles::WriteFile(names.back() + "/f", RandomBytes(100, k));
    }
    std::unique_ptr<FileDescriptor> handle;
    WholeReads reads(
        [&](std::size_t k) {
            handle.reset();
            handle = std::make_unique<FileDescriptor>(open(names[k].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            WholeReads::Place place;
            place.folder = handle->get();
            place.error = handle->valid() ? 0 : errno;
            place.folderId = k;
            place.name = "f";
            place.size = 100;
            return place;
        },
        GetParam());
    if (RingRefused(reads))
        GTEST_SKIP() << "the kernel refuses io_uring here: the batched reads are not tested";
    std::vector<std::size_t> members(names.size());
    for (std::size_t k = 0; k < names.size(); ++k)
        members[k] = k;
    std::map<std::size_t, Answer> answers;
    {
        const testfiles::OpenFilesLimit limit(8);
        answers = ReadAll(reads, members);
    }

    ASSERT_EQ(answers.size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        const Answer& a = answers.at(k);
        EXPECT_EQ(a.read.openError, 0) << "file " << k << ": " << strerror(a.read.openError);
        EXPECT_TRUE(a.bytes == RandomBytes(100, static_cast<unsigned>(k))) << "file " << k;
    }
}

// What a file turned into since it was measured at 10 bytes.
struct ChangeCase
{
    const char* name;
    void (*make)(const std::string& path);
    int openError;
    int readError;
    std::size_t length;  // when read
    bool asMeasured;
};

TEST_P(WholeReadsTest, FilesChangedSinceMeasuredAreToldApart)
{
    const ChangeCase cases[] = {
        {"unchanged", [](const std::string& p) { testfiles::WriteFile(p, "0123456789"); }, 0, 0, 10, true},
        {"shrunk", [](const std::string& p) { testfiles::WriteFile(p, "01234"); }, 0, 0, 5, false},
        {"grown", [](const std::string& p) { testfiles::WriteFile(p, "0123456789abcdef"); }, 0, 0, 11, false},
        {"removed", [](const std::string&) {}, ENOENT, 0, 0, false},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, 0, ESPIPE, 0, false},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, 0, EISDIR, 0, false},
        {"link", [](const std::string& p) { ASSERT_EQ(symlink("/etc/hostname", p.c_str()), 0); }, ELOOP, 0, 0, false},
    };
    std::vector<std::string> paths;
    for (const ChangeCase& c : cases)
    {
        paths.push_back(tmp / c.name);
        c.make(paths.back());
    }
    const std::size_t unopenable = paths.size();  // its folder cannot be opened
    WholeReads reads(
        [&](std::size_t k) {
            WholeReads::Place place;
            place.error = k == unopenable ? EACCES : 0;
            place.name = k == unopenable ? "x" : paths[k].c_str();
            place.size = 10;
            return place;
        },
        GetParam());
    if (RingRefused(reads))
        GTEST_SKIP() << "the kernel refuses io_uring here: the batched reads are not tested";
    std::vector<std::size_t> members(paths.size() + 1);
    for (std::size_t k = 0; k < members.size(); ++k)
        members[k] = k;
    const auto answers = ReadAll(reads, members);

    ASSERT_EQ(answers.size(), members.size());
    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        const ChangeCase& c = cases[k];
        const Answer& a = answers.at(k);
        EXPECT_EQ(a.answers, 1) << c.name;
        EXPECT_EQ(a.read.openError, c.openError) << c.name;
        EXPECT_EQ(a.read.readError, c.readError) << c.name;
        EXPECT_EQ(NotRegular(a.read.readError), c.readError != 0) << c.name;
        if (c.openError == 0 && c.readError == 0)
        {
            EXPECT_EQ(a.read.length, c.length) << c.name;
            EXPECT_EQ(a.read.asMeasured, c.asMeasured) << c.name;
        }
    }
    EXPECT_EQ(answers.at(unopenable).read.openError, EACCES);
}
} // namespace
