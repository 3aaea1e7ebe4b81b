// SPDX-License-Identifier: MIT
// Runs with a digest cache: a file whose digest the cache holds is not read, a file
// changed in place is read again, the result is the one a run without the cache gives,
// and a cache that cannot be trusted costs one warning, never the run.
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "Common/FileNameBytes.h"
#include "engine/cache/DigestCache.h"
#include "engine/compare/CopyFinder.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::OneByteChanged;

namespace
{
// Files changed within a clock tick of a run's start are not stored; the tests wait
// this long after writing before the run that should store them.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }

FileKey KeyOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return FileKey::FromStat(st);
}

std::string Pattern(std::size_t size, char first)
{
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>(first + k * 7 % 251);
    return bytes;
}

// New bytes of the same length in the same file (inode), as an editor writing in place does.
void RewriteInPlace(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

std::size_t CountLinesWith(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (const std::string& line : testfiles::Lines(text))
        count += line.find(part) != std::string::npos;
    return count;
}

class CachedRunTest : public EngineTest
{
protected:
    std::string Cache() const { return tmp / "cache/digests.sqlite3"; }

    testfiles::RunResult RunTo(const std::string& output, bool cached)
    {
        SearchJob job = testfiles::JobFor(Tree(), output);
        if (cached)
            job.digestCacheFile = FileNameFromBytes(Cache());
        return testfiles::RunJob(job);
    }
    // The CSV result of one run, which must have reached its summary.
    std::string ResultOf(bool cached, std::optional<std::uint64_t>* fromCache = nullptr,
                         std::uint64_t* bytesRead = nullptr)
    {
        const std::string out = Out("r.csv");
        std::remove(out.c_str());
        const testfiles::RunResult r = RunTo(out, cached);
        EXPECT_EQ(r.outcome.kind, RunOutcome::Kind::Summary) << Utf8(testfiles::OutcomeText(r.outcome));
        EXPECT_EQ(r.outcome.digestsFromCache.has_value(), cached);
        if (fromCache)
            *fromCache = r.outcome.digestsFromCache;
        if (bytesRead)
            *bytesRead = r.hashingBytes.empty() ? 0 : r.hashingBytes.back().read;
        return testfiles::Exists(out) ? testfiles::ReadFile(out) : std::string();
    }

    // Stores one made-up digest (every byte 0xAB) for these files of the tree, as a
    // cache that lies would.
    void ClaimOneDigest(const std::vector<std::string>& names)
    {
        Sha256Digest claimed;
        claimed.fill(0xAB);
        DigestCache cache(Cache());
        for (const std::string& name : names)
            cache.Store(KeyOf(Tree() + "/" + name), claimed);
        cache.Finish();
    }

    // A run with the cache that gives the result `plain` and one warning; the warning as logged.
    std::string RunWithOneWarning(const std::string& plain)
    {
        const std::string out = Out("r.csv");
        std::remove(out.c_str());
        const testfiles::RunResult r = RunTo(out, true);
        const std::string text = Utf8(testfiles::OutcomeText(r.outcome));
        EXPECT_EQ(r.outcome.kind, RunOutcome::Kind::Summary) << text;
        EXPECT_EQ(testfiles::ReadFile(out), plain);
        EXPECT_EQ(r.outcome.logged.size(), 1u) << text;
        if (r.outcome.logged.empty())
            return "";
        EXPECT_EQ(r.outcome.logged[0].level, wxLOG_Warning);
        return Utf8(r.outcome.logged[0].message);
    }

    // Small files, and larger ones compared in stages: copies, variants at the first,
    // middle and last byte, and sizes no other file has.
    void MakeMixedTree()
    {
        for (std::size_t size : {3'000, 200'000})
        {
            const std::string base = Pattern(size, 'a');
            const std::string name = Tree() + "/s" + std::to_string(size);
            testfiles::WriteFile(name + "/copy-1", base);
            testfiles::WriteFile(name + "/copy-2", base);
            testfiles::WriteFile(name + "/deeper/copy-3", base);
            testfiles::WriteFile(name + "/first", OneByteChanged(base, 0));
            testfiles::WriteFile(name + "/middle", OneByteChanged(base, size / 2));
            testfiles::WriteFile(name + "/last", OneByteChanged(base, size - 1));
            testfiles::WriteFile(name + "/last-again", OneByteChanged(base, size - 1));
            testfiles::WriteFile(name + "/lone", Pattern(size + 1, 'q'));
        }
    }
};

// Files over the size read many per call, whose digests the cache keeps.
constexpr std::size_t kSize = 200'000;

class CacheHits : public CachedRunTest
{
protected:
    const std::string base = Pattern(kSize, 'a');
    const std::string other = OneByteChanged(base, kSize / 2);  // equal to `base` at both edges

    // a and b hold `base`, c holds `other`; a first run keeps the digests of a and b
    // (c is told apart from them without being hashed).
    void CacheTwoCopiesAndAnOther()
    {
        testfiles::WriteFile(Tree() + "/a", base);
        testfiles::WriteFile(Tree() + "/b", base);
        testfiles::WriteFile(Tree() + "/c", other);
        Settle();
        const std::string before = ResultOf(true);
        ASSERT_EQ(CountLinesWith(before, Sha256Hex(base)), 2u) << before;
    }
};

// Two different files whose cache entries claim one digest: had either been read, the
// run would have told them apart.
TEST_F(CacheHits, DifferentAtTheirEdgesAreReadAgain)
{
    ASSERT_FALSE(CopyFinder::HashedWhole(kSize));
    testfiles::WriteFile(Tree() + "/a", Pattern(kSize, 'a'));
    testfiles::WriteFile(Tree() + "/b", Pattern(kSize, 'b'));
    Settle();
    ClaimOneDigest({"a", "b"});

    std::optional<std::uint64_t> fromCache;
    EXPECT_EQ(ResultOf(true, &fromCache), "");
    EXPECT_EQ(fromCache, 0u) << "both digests were replaced by reading the files";
    EXPECT_EQ(ResultOf(false), "") << "without the cache the files differ";
}

// Copies whose digests the cache holds are read at three blocks each, never whole:
// what they are reported with is the cache's digest.
TEST_F(CacheHits, AreReadAtThreeBlocksOnly)
{
    testfiles::WriteFile(Tree() + "/a", base);
    testfiles::WriteFile(Tree() + "/b", base);
    Settle();
    ClaimOneDigest({"a", "b"});

    std::optional<std::uint64_t> fromCache;
    std::uint64_t bytesRead = 0;
    const std::string csv = ResultOf(true, &fromCache, &bytesRead);
    EXPECT_EQ(fromCache, 2u);
    std::string claimedHex;
    for (int k = 0; k < 32; ++k)
        claimedHex += "AB";
    EXPECT_EQ(CountLinesWith(csv, claimedHex), 2u) << csv;
    EXPECT_LE(bytesRead, 2 * CopyFinder::MostReadOfSample());
}

// A write through a shared mapping to a page already written since the last write-back
// leaves the file's times as they were: its key cannot tell, but its first block does.
TEST_F(CachedRunTest, WriteThroughAMappingThatKeepsTheTimesIsSeen)
{
    const std::string base = Pattern(kSize, 'a');
    testfiles::WriteFile(Tree() + "/a", base);
    testfiles::WriteFile(Tree() + "/b", base);
    Settle();
    const int fd = open((Tree() + "/a").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* const mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const bytes = static_cast<char*>(mapped);
    bytes[100] = base[100];  // dirties the page (the times move now), changing nothing
    Settle();
    ASSERT_EQ(CountLinesWith(ResultOf(true), Sha256Hex(base)), 2u) << "the first run keeps both digests";
    const FileKey cached = KeyOf(Tree() + "/a");

    bytes[100] = static_cast<char>(base[100] ^ 0x5a);
    ASSERT_EQ(msync(mapped, kSize, MS_SYNC), 0);
    munmap(mapped, kSize);
    if (!(KeyOf(Tree() + "/a") == cached))
        GTEST_SKIP() << "this file system moves the times on every write through a mapping";

    EXPECT_EQ(ResultOf(true), "");
    EXPECT_EQ(ResultOf(false), "") << "without the cache the files differ";
    // The entry of the file read whole was replaced: the next run takes both from the cache.
    std::optional<std::uint64_t> fromCache;
    EXPECT_EQ(ResultOf(true, &fromCache), "");
    EXPECT_EQ(fromCache, 2u);
}

// Small files are read, as cheap as a lookup: what the cache claims for them is not
// asked, and their digests are not kept.
TEST_F(CachedRunTest, SmallFilesAreReadNotLookedUp)
{
    const std::size_t size = 3'000;
    ASSERT_TRUE(CopyFinder::HashedWhole(size));
    testfiles::WriteFile(Tree() + "/a", Pattern(size, 'a'));
    testfiles::WriteFile(Tree() + "/b", Pattern(size, 'b'));
    testfiles::WriteFile(Tree() + "/c", Pattern(size, 'b'));
    Settle();
    ClaimOneDigest({"a", "b"});

    const std::string plain = ResultOf(false);
    ASSERT_EQ(CountLinesWith(plain, Sha256Hex(Pattern(size, 'b'))), 2u) << plain;
    std::optional<std::uint64_t> fromCache;
    EXPECT_EQ(ResultOf(true, &fromCache), plain);
    EXPECT_EQ(fromCache, 0u);
    EXPECT_EQ(ResultOf(true, &fromCache), plain);
    EXPECT_EQ(fromCache, 0u);
}

// In a set of one size where only some digests come from the cache, the others are
// hashed whole and compared by digest, then kept for the next run.
TEST_F(CacheHits, MixWithFilesNotInTheCache)
{
    const std::size_t size = kSize;
    const std::string base = Pattern(size, 'a');
    testfiles::WriteFile(Tree() + "/known", base);
    testfiles::WriteFile(Tree() + "/copy", base);
    testfiles::WriteFile(Tree() + "/first", OneByteChanged(base, 0));
    testfiles::WriteFile(Tree() + "/last", OneByteChanged(base, size - 1));
    const std::string expected = ResultOf(false);
    ASSERT_NE(expected, "");
    Settle();
    {
        DigestCache cache(Cache());
        Sha256Digest digest;
        const std::string hex = Sha256Hex(base);
        for (std::size_t k = 0; k < digest.size(); ++k)
            digest[k] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
        cache.Store(KeyOf(Tree() + "/known"), digest);
        cache.Finish();
    }

    std::optional<std::uint64_t> fromCache;
    EXPECT_EQ(ResultOf(true, &fromCache), expected);
    EXPECT_EQ(fromCache, 1u);
    // The larger variants are told apart by their edges, as in a run without the
    // cache, so they never get a digest to keep, and no file is read whole.
    std::uint64_t bytesRead = 0;
    EXPECT_EQ(ResultOf(true, &fromCache, &bytesRead), expected);
    EXPECT_EQ(fromCache, 2u);
    EXPECT_LT(bytesRead, size);
}

TEST_F(CachedRunTest, SameResultWithAndWithoutTheCache)
{
    MakeMixedTree();
    const std::string plain = ResultOf(false);
    ASSERT_NE(plain, "");
    Settle();
    std::optional<std::uint64_t> first, second, third;
    EXPECT_EQ(ResultOf(true, &first), plain);
    EXPECT_EQ(ResultOf(true, &second), plain);
    EXPECT_EQ(ResultOf(true, &third), plain);
    EXPECT_EQ(first, 0u);
    // The larger copies were hashed and kept by the first run. The second tells the
    // larger variants apart by their edges again, except the one whose edges match the
    // copies: it is hashed (the copies are not read), and kept.
    EXPECT_EQ(second, 5u);
    EXPECT_EQ(third, 6u);
}

// Rewritten in place with the same size and its modification time set back: only
// the change time shows it, and that is enough.
TEST_F(CacheHits, FileChangedInPlaceIsReadAgain)
{
    ASSERT_NO_FATAL_FAILURE(CacheTwoCopiesAndAnOther());

    const std::string b = Tree() + "/b";
    struct stat st;
    ASSERT_EQ(stat(b.c_str(), &st), 0);
    RewriteInPlace(b, other);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
    const FileKey changed = KeyOf(b);
    ASSERT_EQ(changed.mtimeNs, FileKey::FromStat(st).mtimeNs);
    ASSERT_EQ(changed.size, FileKey::FromStat(st).size);

    std::optional<std::uint64_t> fromCache;
    const std::string after = ResultOf(true, &fromCache);
    EXPECT_EQ(CountLinesWith(after, Sha256Hex(base)), 0u) << after;
    EXPECT_EQ(CountLinesWith(after, Sha256Hex(other)), 2u) << after;
    EXPECT_EQ(after, ResultOf(false));
    // a only: b changed, and c had no digest kept; both match a at its edges, so both
    // are hashed, and a is not read.
    EXPECT_EQ(fromCache, 1u);
}

// Rewritten after the run measured it and before it hashes: the cache's digest for
// the file as measured is not the file's any more, and must not make it a copy.
TEST_F(CacheHits, FileChangedDuringTheRunIsReadAgain)
{
    ASSERT_NO_FATAL_FAILURE(CacheTwoCopiesAndAnOther());

    testfiles::RecordingReceiver receiver;
    const std::string b = Tree() + "/b";
    testfiles::AtStep(receiver, Step::HashFiles, [this, &b] { RewriteInPlace(b, other); });
    SearchJob job = testfiles::JobFor(Tree(), Out("r.csv"));
    job.digestCacheFile = FileNameFromBytes(Cache());
    const testfiles::RunResult r = testfiles::RunJob(job, &receiver);
    ASSERT_EQ(r.outcome.kind, RunOutcome::Kind::Summary) << Utf8(testfiles::OutcomeText(r.outcome));
    const std::string after = testfiles::ReadFile(Out("r.csv"));
    EXPECT_EQ(CountLinesWith(after, Sha256Hex(base)), 0u) << after;
    EXPECT_EQ(CountLinesWith(after, Sha256Hex(other)), 2u) << after;
    // a; b was read.
    EXPECT_EQ(r.outcome.digestsFromCache, 1u);
    EXPECT_EQ(after, ResultOf(false));
}

TEST_F(CachedRunTest, DamagedDatabaseCostsOneWarning)
{
    MakeMixedTree();
    const std::string plain = ResultOf(false);
    // The cache's own database, its table's page overwritten.
    ResultOf(true);
    {
        std::fstream db(Cache(), std::ios::in | std::ios::out | std::ios::binary);
        db.seekp(4096);
        db << std::string(4096, 'x');
    }

    const std::string message = RunWithOneWarning(plain);
    EXPECT_EQ(CountLinesWith(message, "digest cache"), 1u) << message;
    EXPECT_NE(message.find("set aside"), std::string::npos) << message;

    // The new database serves the next run.
    Settle();
    ResultOf(true);
    std::optional<std::uint64_t> fromCache;
    EXPECT_EQ(ResultOf(true, &fromCache), plain);
    EXPECT_GT(fromCache.value_or(0), 0u);
}

// Another program's database named as the cache: the run goes without the cache, says
// so once, and leaves the file and its folder exactly as they were.
TEST_F(CachedRunTest, AnotherProgramsDatabaseCostsOneWarningAndKeepsItsBytes)
{
    MakeMixedTree();
    const std::string plain = ResultOf(false);
    testfiles::MakeDirs(tmp / "cache");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Cache().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE digests (path TEXT, sum TEXT); PRAGMA user_version=1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = testfiles::ReadFile(Cache());

    for (int run = 0; run < 2; ++run)
    {
        const std::string message = RunWithOneWarning(plain);
        EXPECT_EQ(CountLinesWith(message, "The digest cache \"" + Cache() +
                                              "\" is not used in this run: it is another program's database."),
                  1u)
            << message;
    }
    EXPECT_TRUE(testfiles::ReadFile(Cache()) == before) << "the database was changed";
    EXPECT_EQ(testfiles::Listing(tmp / "cache"), std::vector<std::string>{"digests.sqlite3"});
}

TEST_F(CachedRunTest, TwoRunsAtOnceShareOneCache)
{
    MakeMixedTree();
    const std::string plain = ResultOf(false);
    Settle();
    for (int round = 0; round < 3; ++round)
    {
        testfiles::RunResult results[2];
        std::thread runs[2];
        for (int k = 0; k < 2; ++k)
            runs[k] = std::thread([&, k] { results[k] = RunTo(Out("r" + std::to_string(k) + ".csv"), true); });
        for (std::thread& run : runs)
            run.join();
        for (int k = 0; k < 2; ++k)
        {
            const std::string text = Utf8(testfiles::OutcomeText(results[k].outcome));
            EXPECT_EQ(results[k].outcome.kind, RunOutcome::Kind::Summary) << text;
            EXPECT_TRUE(results[k].outcome.logged.empty()) << text;
            EXPECT_EQ(testfiles::ReadFile(Out("r" + std::to_string(k) + ".csv")), plain) << "round " << round;
        }
    }
}
} // namespace
