// SPDX-License-Identifier: MIT
// What the hashing stage reads, counted per file through the opener it is given: a
// file found unique at its first block is not read further, one unique at its last
// block is not read whole, and every copy is read whole exactly once. A run shows
// the step before it: a file whose size no other file has is never opened.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/compare/CopyFinder.h"
#include "engine/os/FileDescriptor.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using Kind = CopyFinder::Outcome::Kind;

namespace
{
// The start and end blocks that larger files are first compared by.
constexpr std::uint64_t kBlock = 4096;

struct Reads
{
    int opens = 0;
    std::uint64_t bytes = 0;
    bool operator==(const Reads& other) const { return opens == other.opens && bytes == other.bytes; }
};

void PrintTo(const Reads& reads, std::ostream* os) { *os << reads.opens << " opens, " << reads.bytes << " bytes"; }

// Opens the files of a test folder as the run does, one by one or many at a time,
// counting opens and bytes read per file.
class CountingOpener
{
public:
    explicit CountingOpener(std::vector<std::string> paths)
        : m_paths(std::move(paths)), m_sizes(m_paths.size()), m_reads(m_paths.size()), m_bytes(m_paths.size())
    {
        for (std::size_t k = 0; k < m_paths.size(); ++k)
        {
            struct stat st;
            EXPECT_EQ(stat(m_paths[k].c_str(), &st), 0) << m_paths[k];
            m_sizes[k] = static_cast<std::uint64_t>(st.st_size);
        }
    }

    CopyFinder::Opener Opener()
    {
        return [this](std::size_t k) {
            ++m_reads[k].opens;
            OpenFile file = OpenFileAt(AT_FDCWD, m_paths[k].c_str(), m_sizes[k]);
            file.bytesRead = &m_bytes[k];
            return file;
        };
    }
    WholeReads::Placer Placer()
    {
        return [this](std::size_t k) {
            ++m_reads[k].opens;
            WholeReads::Place place;
            place.folder = AT_FDCWD;
            place.name = m_paths[k].c_str();
            place.size = m_sizes[k];
            place.bytesRead = &m_bytes[k];
            return place;
        };
    }
    Reads Of(std::size_t k) const { return {m_reads[k].opens, m_bytes[k].load()}; }

private:
    std::vector<std::string> m_paths;
    std::vector<std::uint64_t> m_sizes;
    std::vector<Reads> m_reads;
    std::vector<std::atomic<std::uint64_t>> m_bytes;
};

CopyFinder NewFinder()
{
    return CopyFinder([] { return false; }, [](std::size_t) {});
}

// Where a member differs from the common content, if anywhere.
enum class Change { None, First, Middle, Last };

// How much of a member must be read: its first block, both edge blocks, or the
// edge blocks and then the whole file once.
enum class Read { Head, Edges, Whole };

struct Member
{
    Change change;
    char mark;  // the byte written at the change, so that changed members differ or not
    Kind kind;
    Read read;
    int times = 1;
};

struct StagedCase
{
    const char* name;
    std::uint64_t size;
    std::vector<Member> members;
};

class StagedReads : public EngineTest, public testing::WithParamInterface<StagedCase>
{
};

TEST_P(StagedReads, ReadOnlyWhatTellsFilesApart)
{
    const StagedCase& c = GetParam();
    ASSERT_FALSE(CopyFinder::HashedWhole(c.size));
    const std::string common = RandomBytes(c.size, 7);
    std::vector<std::string> paths, contents;
    std::vector<const Member*> expected;
    for (const Member& m : c.members)
        for (int t = 0; t < m.times; ++t)
        {
            std::string bytes = common;
            if (m.change != Change::None)
                bytes[m.change == Change::First ? 0 : m.change == Change::Last ? c.size - 1 : c.size / 2] = m.mark;
            paths.push_back(tmp / ("f" + std::to_string(paths.size())));
            testfiles::WriteFile(paths.back(), bytes);
            contents.push_back(bytes);
            expected.push_back(&m);
        }

    CountingOpener opener(paths);
    std::vector<CopyFinder::Outcome> outcomes(paths.size());
    CopyFinder finder = NewFinder();
    finder.Process(opener.Opener(), 0, paths.size(), c.size, outcomes.data());

    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        const Member& m = *expected[k];
        const Reads reads = m.read == Read::Head    ? Reads{1, kBlock}
                            : m.read == Read::Edges ? Reads{2, 2 * kBlock}
                                                    : Reads{3, 2 * kBlock + c.size};
        EXPECT_EQ(outcomes[k].kind, m.kind) << "file " << k;
        EXPECT_EQ(opener.Of(k), reads) << "file " << k;
        if (m.kind == Kind::Copy)
        {
            EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(contents[k])) << "file " << k;
        }
    }
    EXPECT_TRUE(finder.Failures().empty());
}

constexpr std::uint64_t kLarge = 200'000;

INSTANTIATE_TEST_SUITE_P(
    Sets, StagedReads,
    testing::Values(
        StagedCase{"UniqueAtFirstBlock", kLarge,
                   {{Change::None, 0, Kind::Unique, Read::Head}, {Change::First, 'a', Kind::Unique, Read::Head}}},
        StagedCase{"UniqueAtLastBlock", kLarge,
                   {{Change::None, 0, Kind::Unique, Read::Edges}, {Change::Last, 'a', Kind::Unique, Read::Edges}}},
        StagedCase{"CopiesReadWholeOnce", kLarge, {{Change::None, 0, Kind::Copy, Read::Whole, 3}}},
        StagedCase{"UniqueInTheMiddle", kLarge,
                   {{Change::None, 0, Kind::Copy, Read::Whole, 2}, {Change::Middle, 'a', Kind::Unique, Read::Whole}}},
        StagedCase{"Mixed", kLarge,
                   {{Change::None, 0, Kind::Copy, Read::Whole},
                    {Change::First, 'a', Kind::Unique, Read::Head},
                    {Change::Last, 'a', Kind::Copy, Read::Whole},
                    {Change::None, 0, Kind::Copy, Read::Whole},
                    {Change::Last, 'b', Kind::Unique, Read::Edges},
                    {Change::Last, 'a', Kind::Copy, Read::Whole}}},
        // More copies than are held open together: each is hashed on its own, still once.
        StagedCase{"ManyCopiesHashedOnce", 70'000,
                   {{Change::None, 0, Kind::Copy, Read::Whole, 130}, {Change::First, 'a', Kind::Unique, Read::Head}}}),
    [](const testing::TestParamInfo<StagedCase>& info) { return info.param.name; });

// Small files are read many at a time where the kernel allows it, else one by one.
class CopyFinderTest : public EngineTest, public testing::WithParamInterface<WholeReads::Calls>
{
};

INSTANTIATE_TEST_SUITE_P(Calls, CopyFinderTest, testing::Values(WholeReads::Calls::Batched, WholeReads::Calls::Plain),
                         [](const testing::TestParamInfo<WholeReads::Calls>& info) {
                             return info.param == WholeReads::Calls::Batched ? "Batched" : "Plain";
                         });

// Small files are read whole once for a key; only those whose key is shared are
// hashed, and the hash reads them once more.
TEST_P(CopyFinderTest, SmallFilesAreKeyedOnceAndHashedOnce)
{
    const std::string same = RandomBytes(5'000, 3);
    const std::string other = testfiles::OneByteChanged(same, 2'500);
    const std::vector<std::string> contents{same, other, same};
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < contents.size(); ++k)
    {
        paths.push_back(tmp / ("s" + std::to_string(k)));
        testfiles::WriteFile(paths.back(), contents[k]);
    }
    ASSERT_TRUE(CopyFinder::HashedWhole(same.size()));

    CountingOpener opener(paths);
    WholeReads reads(opener.Placer(), [] {}, GetParam());
    std::vector<CopyFinder::Outcome> outcomes(paths.size());
    CopyFinder finder = NewFinder();
    finder.KeyEach(reads, {0, 1, 2}, outcomes.data());
    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        EXPECT_EQ(outcomes[k].kind, Kind::Keyed) << "file " << k;
        EXPECT_EQ(opener.Of(k), (Reads{1, same.size()})) << "file " << k;
    }
    EXPECT_EQ(outcomes[0].Key(), outcomes[2].Key());
    EXPECT_NE(outcomes[0].Key(), outcomes[1].Key());

    finder.HashSmall(reads, {0, 2}, outcomes.data());
    for (std::size_t k : {0, 2})
    {
        EXPECT_EQ(outcomes[k].kind, Kind::Copy) << "file " << k;
        EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(same)) << "file " << k;
        EXPECT_EQ(opener.Of(k), (Reads{2, 2 * same.size()})) << "file " << k;
    }
    EXPECT_EQ(opener.Of(1), (Reads{1, same.size()}));
}

// With digests kept (a run with the digest cache), every full digest computed is
// handed over once; files told apart by a fast key or a block are not.
TEST_P(CopyFinderTest, KeptDigestsComeOnceEach)
{
    const std::string same = RandomBytes(5'000, 3);
    const std::string large = RandomBytes(kLarge, 4);
    const std::string other = testfiles::OneByteChanged(same, 2'500);
    const std::string largeOther = testfiles::OneByteChanged(large, 0);
    const std::vector<std::string> contents{same, other, same, large, large, largeOther};
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < contents.size(); ++k)
    {
        paths.push_back(tmp / ("f" + std::to_string(k)));
        testfiles::WriteFile(paths.back(), contents[k]);
    }

    CountingOpener opener(paths);
    WholeReads reads(opener.Placer(), [] {}, GetParam());
    std::vector<CopyFinder::Outcome> outcomes(paths.size());
    std::map<std::size_t, Sha256Digest> told;
    CopyFinder finder = NewFinder();
    finder.KeepDigests([&](std::size_t k, const Sha256Digest& digest) {
        EXPECT_TRUE(told.emplace(k, digest).second) << "file " << k << " told twice";
    });
    finder.KeyEach(reads, {0, 1, 2}, outcomes.data());
    finder.HashSmall(reads, {0, 2}, outcomes.data());
    finder.Process(opener.Opener(), 3, 3, kLarge, outcomes.data());

    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        if (k == 1 || k == 5)
        {
            EXPECT_EQ(outcomes[k].kind, k == 1 ? Kind::Keyed : Kind::Unique) << "file " << k;
            EXPECT_EQ(told.count(k), 0u) << "file " << k;
            continue;
        }
        EXPECT_EQ(outcomes[k].kind, Kind::Copy) << "file " << k;
        EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(contents[k])) << "file " << k;
        ASSERT_EQ(told.count(k), 1u) << "file " << k;
        EXPECT_EQ(told[k], outcomes[k].digest) << "file " << k;
    }
}

// A file whose digest is known (from the cache) is compared by its edge blocks only:
// a file that matches it there is hashed whole, one that does not is never read further.
TEST_F(StagedReads, KnownDigestIsReadAtItsEdgesOnly)
{
    const std::string large = RandomBytes(kLarge, 4);
    const std::string middle = testfiles::OneByteChanged(large, kLarge / 2);
    const std::string first = testfiles::OneByteChanged(large, 0);
    const std::vector<std::string> contents{large, large, middle, first};
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < contents.size(); ++k)
    {
        paths.push_back(tmp / ("f" + std::to_string(k)));
        testfiles::WriteFile(paths.back(), contents[k]);
    }
    CountingOpener opener(paths);
    std::vector<CopyFinder::Outcome> outcomes(paths.size());
    outcomes[0].kind = Kind::Copy;
    outcomes[0].digest.fill(0xAB);  // as the cache claims it: never checked against the bytes here
    CopyFinder finder = NewFinder();
    finder.Process(opener.Opener(), 0, paths.size(), kLarge, outcomes.data());

    EXPECT_EQ(outcomes[0].kind, Kind::Copy);
    EXPECT_EQ(opener.Of(0), (Reads{2, 2 * kBlock}));
    for (std::size_t k : {1, 2})
    {
        EXPECT_EQ(outcomes[k].kind, Kind::Copy) << "file " << k;
        EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(contents[k])) << "file " << k;
        EXPECT_EQ(opener.Of(k), (Reads{3, 2 * kBlock + kLarge})) << "file " << k;
    }
    EXPECT_EQ(outcomes[3].kind, Kind::Unique);
    EXPECT_EQ(opener.Of(3), (Reads{1, kBlock}));
}

// Copies of a larger file while few descriptors are left: those the lockstep comparison
// cannot hold open together are hashed one by one; with none left at all, each file
// is reported with that reason, never as one that cannot be read.
struct ShortageCase
{
    const char* name;
    rlim_t spare;
    Kind kind;
};

class DescriptorShortage : public EngineTest, public testing::WithParamInterface<ShortageCase>
{
};

TEST_P(DescriptorShortage, IsNoUnreadableFile)
{
    const ShortageCase& c = GetParam();
    const std::string large = RandomBytes(kLarge, 4);
    std::vector<std::string> paths;
    for (int k = 0; k < 40; ++k)
    {
        paths.push_back(tmp / ("f" + std::to_string(k)));
        testfiles::WriteFile(paths.back(), large);
    }
    CountingOpener opener(paths);
    std::vector<CopyFinder::Outcome> outcomes(paths.size());
    CopyFinder finder = NewFinder();
    {
        const testfiles::OpenFilesLimit limit(c.spare);
        finder.Process(opener.Opener(), 0, paths.size(), kLarge, outcomes.data());
    }

    for (std::size_t k = 0; k < paths.size(); ++k)
    {
        EXPECT_EQ(outcomes[k].kind, c.kind) << "file " << k;
        if (c.kind == Kind::Copy)
        {
            EXPECT_EQ(DigestHex(outcomes[k].digest), Sha256Hex(large)) << "file " << k;
        }
    }
    for (const auto& [k, why] : finder.Failures())
        EXPECT_EQ(why, wxSysErrorMsgStr(EMFILE)) << "file " << k;
    EXPECT_EQ(finder.Failures().size(), c.kind == Kind::Copy ? 0 : paths.size());
}

INSTANTIATE_TEST_SUITE_P(Spare, DescriptorShortage,
                         testing::Values(ShortageCase{"Few", 10, Kind::Copy}, ShortageCase{"None", 0, Kind::ReadError}),
                         [](const testing::TestParamInfo<ShortageCase>& info) { return info.param.name; });

// A file removed once sizes are known is reported when the run opens it; one whose
// size no other file has is never opened, so its removal goes unnoticed.
struct RemovalCase
{
    const char* name;
    const char* removed;
    bool reported;
};

class UniqueSize : public EngineTest, public testing::WithParamInterface<RemovalCase>
{
};

TEST_P(UniqueSize, IsNeverOpened)
{
    const RemovalCase& c = GetParam();
    testfiles::WriteFile(Tree() + "/pair-1", RandomBytes(100'000, 1));
    testfiles::WriteFile(Tree() + "/pair-2", RandomBytes(100'000, 2));
    testfiles::WriteFile(Tree() + "/small-1", "12345");
    testfiles::WriteFile(Tree() + "/small-2", "abcde");
    testfiles::WriteFile(Tree() + "/lone-large", RandomBytes(100'001, 3));
    testfiles::WriteFile(Tree() + "/lone-small", "123456");

    testfiles::RecordingReceiver receiver;
    const std::string removed = Tree() + "/" + c.removed;
    testfiles::AtStep(receiver, Step::HashFiles, [removed] { ASSERT_EQ(unlink(removed.c_str()), 0); });
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);

    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "File is not Readable: " + removed), c.reported ? 1 : 0)
        << Utf8(testfiles::OutcomeText(result.outcome));
}

INSTANTIATE_TEST_SUITE_P(Files, UniqueSize,
                         testing::Values(RemovalCase{"LargeSharedSize", "pair-1", true},
                                         RemovalCase{"SmallSharedSize", "small-2", true},
                                         RemovalCase{"LargeUniqueSize", "lone-large", false},
                                         RemovalCase{"SmallUniqueSize", "lone-small", false}),
                         [](const testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });
} // namespace
