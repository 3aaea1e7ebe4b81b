// SPDX-License-Identifier: MIT
// The shortcuts of the hashing stage (start and end blocks, lockstep comparison, one
// digest per content) must give exactly what hashing every candidate would give. The
// reference here groups files by reading them whole, independently of the engine.
#include <algorithm>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::OneByteChanged;
using testfiles::WriteFile;

namespace
{
// The CSV a run must write for these files: grouped by their content now; unreadable
// files, and files whose length is no longer the one the run measured, are left out.
std::string ReferenceCsv(const std::map<std::string, std::uint64_t>& measured)
{
    std::map<std::pair<std::uint64_t, std::string>, std::vector<std::string>> byContent;
    for (const auto& [path, size] : measured)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0 ||
            static_cast<std::uint64_t>(st.st_size) != size)
            continue;
        byContent[{size, testfiles::ReadFile(path)}].push_back(path);
    }
    std::vector<std::pair<std::string, std::string>> lines;  // (digest + size, line)
    for (const auto& [key, paths] : byContent)
    {
        if (paths.size() < 2)
            continue;
        const std::string digest = Sha256Hex(key.second);
        const std::string size = std::to_string(key.first);
        for (const auto& path : paths)
        {
            const auto slash = path.rfind('/');
            lines.emplace_back(digest + size,
                               digest + "," + std::string(10 - size.size(), '0') + size + ",\"" +
                                   path.substr(0, slash) + "\",\"" + path.substr(slash + 1) + "\"\n");
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string csv = kBom + "File Hash (SHA256),File Size,Path,File Name\n\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (i > 0 && lines[i].second.substr(0, 64) != lines[i - 1].second.substr(0, 64))
            csv += "\n";
        csv += lines[i].second;
    }
    return csv;
}

class ShortcutsTest : public EngineTest
{
protected:
    std::map<std::string, std::uint64_t> measured;

    void Put(const std::string& name, const std::string& bytes)
    {
        WriteFile(Tree() + "/" + name, bytes);
        measured[Tree() + "/" + name] = bytes.size();
    }
};
} // namespace

TEST_F(ShortcutsTest, SameGroupsAndBytesAsHashingEverything)
{
    // Larger than one lockstep block, so contents are compared over several blocks.
    const std::string big = RandomBytes(2'500'000, 1);
    for (const char* name : {"big/copy1", "big/copy2", "big/copy3", "big/copy4", "big/grows", "big/vanishes",
                             "big/becomes-fifo"})
        Put(name, big);
    Put("big/last-byte-a", OneByteChanged(big, big.size() - 1));  // equal start, different end
    Put("big/last-byte-b", OneByteChanged(big, big.size() - 1));
    Put("big/first-byte", OneByteChanged(big, 0));                 // equal end, different start
    Put("big/middle-a", OneByteChanged(big, 1'800'000));           // equal at both edges, differ in a later block
    Put("big/middle-b", OneByteChanged(big, 1'800'000));
    Put("big/middle-other", OneByteChanged(big, 1'800'001));
    Put("big/shrinks", OneByteChanged(big, 1'800'000));

    // More copies than are held open at once.
    const std::string medium = RandomBytes(100'000, 2);
    for (int i = 0; i < 140; ++i)
        Put("many/copy" + std::to_string(i), medium);
    Put("many/near", OneByteChanged(medium, 50'000));

    // Small files are read whole.
    const std::string small = RandomBytes(5'000, 3);
    Put("small/a", small);
    Put("small/b", small);
    Put("small/c", OneByteChanged(small, 4'999));
    Put("small/d", OneByteChanged(small, 4'999));
    Put("small/e", OneByteChanged(small, 2'500));
    for (const char* name : {"small/grows", "small/shrinks-a", "small/shrinks-b", "small/becomes-fifo"})
        Put(name, small);

    // Files change between measuring and hashing.
    const std::string grown = big + "tail";
    testfiles::RecordingReceiver receiver;
    testfiles::AtStep(receiver, Step::HashFiles, [this, grown, small] {
        WriteFile(Tree() + "/big/grows", grown);
        ASSERT_EQ(truncate((Tree() + "/big/shrinks").c_str(), 1'000'000), 0);
        ASSERT_EQ(unlink((Tree() + "/big/vanishes").c_str()), 0);
        ASSERT_EQ(unlink((Tree() + "/big/becomes-fifo").c_str()), 0);
        ASSERT_EQ(mkfifo((Tree() + "/big/becomes-fifo").c_str(), 0644), 0);
        WriteFile(Tree() + "/small/grows", small + "tail");
        ASSERT_EQ(truncate((Tree() + "/small/shrinks-a").c_str(), 2'000), 0);
        ASSERT_EQ(truncate((Tree() + "/small/shrinks-b").c_str(), 2'000), 0);
        ASSERT_EQ(unlink((Tree() + "/small/becomes-fifo").c_str()), 0);
        ASSERT_EQ(mkfifo((Tree() + "/small/becomes-fifo").c_str(), 0644), 0);
    });

    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);

    std::multiset<std::string> expected;
    for (const char* name : {"big/vanishes", "big/becomes-fifo", "small/becomes-fifo"})
        expected.insert("File is not Readable: " + Tree() + "/" + name);
    for (const char* name : {"big/grows", "big/shrinks", "small/grows", "small/shrinks-a", "small/shrinks-b"})
        expected.insert("File changed while it was read: " + Tree() + "/" + name);
    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    EXPECT_EQ(std::multiset<std::string>(logged.begin(), logged.end()), expected);
    EXPECT_EQ(testfiles::ReadFile(Out("r.csv")), ReferenceCsv(measured));
}
