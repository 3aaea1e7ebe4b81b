// SPDX-License-Identifier: MIT
// Small files read whole, many per system call or one by one: each file is answered
// once, with all of its bytes, or with why it could not be read, whatever the batch
// boundaries and however few folder handles the caller may hold.
#include <filesystem>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/read/FolderHandles.h"
#include "engine/read/WholeReads.h"
#include "engine/walk/DirectoryWalker.h"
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

// Reads the files of a walk through folder handles as the run's threads do: the
// handles of a batch are held until it has been read.
class HeldFolders
{
public:
    HeldFolders(const FileEntries& entries, std::size_t slots) : m_entries(entries), m_folders(entries, slots) {}

    WholeReads::Placer Placer()
    {
        return [this](std::size_t k) {
            WholeReads::Place place;
            place.folder = m_folders.Hold(m_entries[k]);
            place.error = place.folder < 0 ? errno : 0;
            place.name = m_folders.Name(m_entries[k]);
            place.size = m_entries[k].size;
            return place;
        };
    }
    WholeReads::Releaser Releaser()
    {
        return [this] { m_folders.Release(); };
    }

private:
    const FileEntries& m_entries;
    FolderHandles m_folders;
};

// Walks the test's tree; each entry's size is its file's.
void WalkTree(const std::string& tree, FileEntries& entries)
{
    DirectoryWalker walker(WalkOptions{}, [] { return false; });
    ASSERT_TRUE(walker.Walk(tree, entries).folderErrors.empty());
    for (FileEntries::Entry& entry : entries.Entries())
        entry.size = std::filesystem::file_size(entries.Path(static_cast<std::size_t>(&entry - &entries[0])));
}

std::vector<std::size_t> AllOf(const FileEntries& entries)
{
    std::vector<std::size_t> members(entries.size());
    for (std::size_t k = 0; k < members.size(); ++k)
        members[k] = k;
    return members;
}

// More files than one call takes and more bytes than one batch holds, in many nested
// folders, through a cache of far fewer folder handles than a batch has folders: each
// file's bytes are its own (files of the same name in other folders differ), so a
// handle let go while its batch still needed it, and its number taken by another
// folder, would show.
TEST_P(WholeReadsTest, EveryFileComesOnceWithAllItsBytes)
{
    std::map<std::string, std::string> written;
    for (unsigned folder = 0; folder < 150; ++folder)
        for (unsigned j = 0; j <= folder % 3; ++j)
        {
            const std::size_t size = (folder * 7 + j) % 10 == 0 ? WholeReads::kMostBytes : (folder * 131 + j) % 5000;
            const std::string path = Tree() + "/d" + std::to_string(folder / 10) + "/e" + std::to_string(folder) +
                                     "/f" + std::to_string(j);
            written[path] = RandomBytes(size, folder * 3 + j);
            testfiles::WriteFile(path, written[path]);
        }
    FileEntries entries;
    WalkTree(Tree(), entries);
    ASSERT_EQ(entries.size(), written.size());

    for (const std::size_t slots : {1, 3, 64})
    {
        SCOPED_TRACE(std::to_string(slots) + " folder handles");
        HeldFolders folders(entries, slots);
        WholeReads reads(folders.Placer(), folders.Releaser(), GetParam());
        if (RingRefused(reads))
            GTEST_SKIP() << "the kernel refuses io_uring here: the batched reads are not tested";
        const auto answers = ReadAll(reads, AllOf(entries));

        ASSERT_EQ(answers.size(), entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k)
        {
            const std::string path = entries.Path(k);
            const Answer& a = answers.at(k);
            EXPECT_EQ(a.answers, 1) << path;
            EXPECT_EQ(a.read.openError, 0) << path << ": " << strerror(a.read.openError);
            EXPECT_EQ(a.read.readError, 0) << path;
            EXPECT_TRUE(a.read.asMeasured) << path;
            EXPECT_TRUE(a.bytes == written[path]) << path << " of " << written[path].size() << " bytes";
        }
    }
}

// Files of many folders read while few descriptors are left: a batch that finds no
// descriptor for another folder is not an answer that the file cannot be opened;
// every file is read all the same.
TEST_P(WholeReadsTest, FewDescriptorsLeftLoseNoFile)
{
    for (int k = 0; k < 100; ++k)
        testfiles::WriteFile(Tree() + "/d" + std::to_string(k) + "/f", RandomBytes(100, k));
    FileEntries entries;
    WalkTree(Tree(), entries);
    // A quarter of what is left for folder handles, as a run's threads share theirs.
    constexpr std::size_t kLeft = 8;
    HeldFolders folders(entries, kLeft / 4);
    WholeReads reads(folders.Placer(), folders.Releaser(), GetParam());
    if (RingRefused(reads))
        GTEST_SKIP() << "the kernel refuses io_uring here: the batched reads are not tested";
    std::map<std::size_t, Answer> answers;
    {
        const testfiles::OpenFilesLimit limit(kLeft);
        answers = ReadAll(reads, AllOf(entries));
    }

    ASSERT_EQ(answers.size(), entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        const std::string path = entries.Path(k);
        const Answer& a = answers.at(k);
        EXPECT_EQ(a.read.openError, 0) << path << ": " << strerror(a.read.openError);
        const int folder = std::stoi(path.substr(path.rfind("/d") + 2));
        EXPECT_TRUE(a.bytes == RandomBytes(100, static_cast<unsigned>(folder))) << path;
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
        [] {}, GetParam());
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
