// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <sqlite3.h>

#include "engine/cache/DigestCache.h"
#include "engine/job/DigestCacheFile.h"
#include "tests/support/TestFiles.h"

namespace
{
// A file that last changed long ago, numbered so that keys and digests differ.
FileKey OldKey(std::uint64_t n)
{
    // Nanoseconds since the epoch: 1.6e9 seconds times 1e9 is 1.6e18, which fits a signed 64-bit
    // value. The LL suffixes keep the product in 64 bits. The time must lie well in the past,
    // because the cache does not store a file that changed just before the run.
    const std::int64_t longAgo = 1'600'000'000LL * 1'000'000'000LL;
    // The device is the same for every n, so the inode tells entries apart. OldKey(1) is device
    // 2049, inode 1001, size 4097, with 7 ns and 11 ns added to the two times; a test below writes
    // that row by hand.
    return FileKey{{2049, 1000 + n}, 4096 + n, longAgo + std::int64_t(n) * 7, longAgo + std::int64_t(n) * 11};
}

// Byte k is n * 31 + k modulo 256, so DigestOf(1) starts 31, 32, 33. Neighbouring numbers differ
// in every byte, but n and n + 256 give the same digest, so in the large tests a digest alone does
// not identify its entry.
Sha256Digest DigestOf(std::uint64_t n)
{
    Sha256Digest d{};
    for (std::size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<std::uint8_t>(n * 31 + k);
    return d;
}

// The database seen directly, to shape it the way other runs or accidents leave it.
class RawDb
{
public:
    // SQLite creates the file if it is missing, but not its folder. A constructor cannot use
    // ASSERT, which returns from the function, so a failed open is recorded and the test goes on.
    explicit RawDb(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK); }
    ~RawDb() { sqlite3_close(m_db); }
    // The destructor closes the handle, so a copy would close it a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // Runs all statements in the text and stops at the first that fails, returning its SQLite
    // code.
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row, as text.
    std::string Query(const std::string& sql)
    {
        // Stays empty when there is no row, when the column is NULL and when the statement fails.
        std::string value;
        // The callback has to be a plain C function, so the lambda captures nothing and reaches
        // the result through the pointer passed as the fourth argument.
        sqlite3_exec(
            m_db, sql.c_str(),
            [](void* out, int, char** columns, char**) {
                *static_cast<std::string*>(out) = columns[0] ? columns[0] : "";
                // A value other than zero ends the query after the first row. SQLite then reports
                // an abort, which is expected here and therefore ignored.
                return 1;
            },
            &value, nullptr);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

// Gives the full paths of files with ".broken-" in their name. A write-ahead log is left out, so
// that a database and its log count as one. The folder must exist, or the iterator throws.
std::vector<std::string> SetAsideFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".broken-") != std::string::npos &&
            entry.path().extension() != ".sqlite3-wal")
            names.push_back(entry.path().string());
    return names;
}

// Twinlode's mark, as SQLite shows it: "TwLd".
const std::string kOurMark = std::to_string(0x54774C64);

// The layout Twinlode's cache had before it was marked as Twinlode's own.
void MakeUnmarkedCache(const std::string& db)
{
    testfiles::MakeDirs(std::filesystem::path(db).parent_path());
    // Closed on return, so the cache under test opens a file that no other connection holds.
    RawDb raw(db);
    // No application_id is set, so only the columns, the key and the version 1 can show whose
    // database this is.
    ASSERT_EQ(raw.Exec("PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS digests ("
                       " device INTEGER NOT NULL, inode INTEGER NOT NULL,"
                       " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,"
                       " digest BLOB NOT NULL, last_seen INTEGER NOT NULL,"
                       " PRIMARY KEY (device, inode)) WITHOUT ROWID; PRAGMA user_version=1"),
              SQLITE_OK);
}

// No warning gives an empty text, so a search for a phrase in it simply fails the expectation
// instead of reading an empty optional.
std::string Text(const std::optional<wxString>& warning) { return warning ? warning->utf8_string() : ""; }

// Fills the cache at `path` with entries 0 .. count-1.
void Fill(const std::string& path, std::uint64_t count, std::uint64_t first = 0)
{
    // Destroyed on return, so callers may then cut, overwrite or lock the file.
    DigestCache cache(path);
    for (std::uint64_t n = first; n < first + count; ++n)
        cache.Store(OldKey(n), DigestOf(n));
    cache.Finish();
}

// Each test gets a fixture of its own and so an empty folder. The "cache" subfolder is not made
// here: tests that start with a DigestCache also rely on it to create that folder.
class DigestCacheTest : public testing::Test
{
protected:
    testfiles::TempDir tmp;
    std::string Db() const { return tmp / "cache/digests.sqlite3"; }
};
} // namespace

TEST_F(DigestCacheTest, StoredDigestsAreFoundAgainAfterReopening)
{
    {
        // The block destroys this cache before the next one is made, so what the second finds can
        // only come from the file.
        DigestCache cache(Db());
        EXPECT_TRUE(cache.Enabled());
        EXPECT_FALSE(cache.Warning());
        EXPECT_FALSE(cache.Lookup(OldKey(1)));
        cache.Store(OldKey(1), DigestOf(1));
        cache.Store(OldKey(2), DigestOf(2));
        // Found within the run, before anything is written.
        EXPECT_EQ(cache.Lookup(OldKey(1)), DigestOf(1));
        cache.Finish();
    }
    DigestCache cache(Db());
    EXPECT_FALSE(cache.Warning());
    EXPECT_EQ(cache.Lookup(OldKey(1)), DigestOf(1));
    EXPECT_EQ(cache.Lookup(OldKey(2)), DigestOf(2));
    EXPECT_FALSE(cache.Lookup(OldKey(3)));
}

TEST_F(DigestCacheTest, EntriesPendingAtDestructionAreKept)
{
    {
        // No Finish() here: the entry is still pending when the block ends, and the destructor has
        // to write it.
        DigestCache cache(Db());
        cache.Store(OldKey(5), DigestOf(5));
    }
    EXPECT_EQ(DigestCache(Db()).Lookup(OldKey(5)), DigestOf(5));
}

TEST_F(DigestCacheTest, AnyChangedPartOfTheKeyMisses)
{
    // One change for each field of the key. The last three keep device and inode, so the stored
    // row is the right one by its primary key and only its size or times show that the file is
    // another.
    const std::vector<std::pair<const char*, std::function<void(FileKey&)>>> changes = {
        {"device", [](FileKey& k) { ++k.id.device; }},
        {"inode", [](FileKey& k) { ++k.id.inode; }},
        {"size", [](FileKey& k) { ++k.size; }},
        {"modification time", [](FileKey& k) { ++k.mtimeNs; }},
        {"change time", [](FileKey& k) { ++k.ctimeNs; }},
    };
    Fill(Db(), 1);
    for (const auto& [what, change] : changes)
    {
        // Starts from the stored key each round, so that exactly one field differs.
        FileKey key = OldKey(0);
        change(key);
        DigestCache cache(Db());
        EXPECT_FALSE(cache.Lookup(key)) << what;
        // The unchanged key still hits, so the miss came from the change and did not remove the
        // entry.
        EXPECT_EQ(cache.Lookup(OldKey(0)), DigestOf(0)) << what;
    }
}

TEST_F(DigestCacheTest, AFileThatChangedReplacesItsEntry)
{
    Fill(Db(), 1);
    // Device and inode stay the same, so this key competes for the row that entry 0 holds. The
    // added 1000 ns leave both times long ago, so the entry may be stored.
    FileKey changed = OldKey(0);
    changed.mtimeNs += 1000;
    changed.ctimeNs += 1000;
    {
        DigestCache cache(Db());
        cache.Store(changed, DigestOf(9));
        cache.Finish();
    }
    DigestCache cache(Db());
    EXPECT_EQ(cache.Lookup(changed), DigestOf(9));
    // The table holds one row per device and inode, so the old key must be gone once the new one
    // is stored.
    EXPECT_FALSE(cache.Lookup(OldKey(0)));
}

// A file changed within the same clock tick as the key was taken would keep its key;
// so a file that changed just before the run is not stored at all.
TEST_F(DigestCacheTest, AFileChangedJustBeforeTheRunIsNotStored)
{
    testfiles::WriteFile(tmp / "fresh", "new bytes");
    struct stat st;
    ASSERT_EQ(stat((tmp / "fresh").c_str(), &st), 0);
    const FileKey fresh = FileKey::FromStat(st);
    {
        DigestCache cache(Db());
        cache.Store(fresh, DigestOf(1));
        // An old file stored alongside shows that the cache works and that only the fresh one is
        // refused.
        cache.Store(OldKey(2), DigestOf(2));
        // Entries waiting to be written can be found within the run, so this shows that the fresh
        // one was not even queued.
        EXPECT_FALSE(cache.Lookup(fresh));
        cache.Finish();
    }
    DigestCache cache(Db());
    EXPECT_FALSE(cache.Lookup(fresh));
    EXPECT_EQ(cache.Lookup(OldKey(2)), DigestOf(2));
}

TEST_F(DigestCacheTest, KeyFromStatTakesNanoseconds)
{
    struct stat st{};
    st.st_dev = 7;
    st.st_ino = 8;
    st.st_size = 9;
    // Different seconds and nanoseconds in the two times reveal a swapped or dropped part: 100 s
    // and 5 ns must give 100 * 1e9 + 5 = 100'000'000'005.
    st.st_mtim = {100, 5};
    st.st_ctim = {200, 6};
    const FileKey key = FileKey::FromStat(st);
    EXPECT_EQ(key, (FileKey{{7, 8}, 9, 100'000'000'005LL, 200'000'000'006LL}));
}

TEST_F(DigestCacheTest, ManyEntriesAcrossSeveralBatches)
{
    constexpr std::uint64_t count = 20000;
    Fill(Db(), count);
    // Reads through a new cache, so entries of every batch have to be in the file, including a
    // last one that was not full.
    DigestCache cache(Db());
    for (std::uint64_t n = 0; n < count; ++n)
        ASSERT_EQ(cache.Lookup(OldKey(n)), DigestOf(n)) << n;
}

TEST_F(DigestCacheTest, DefaultPathFollowsXdgCacheHome)
{
    struct Case
    {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    // A trailing slash must not be doubled, and an empty variable counts as unset, which leads to
    // .cache below HOME.
    const std::vector<Case> cases = {
        {"/var/cache/me", "/home/me", "/var/cache/me/twinlode/digests.sqlite3"},
        {"/var/cache/me/", "/home/me", "/var/cache/me/twinlode/digests.sqlite3"},
        {nullptr, "/home/me", "/home/me/.cache/twinlode/digests.sqlite3"},
        {"", "/home/me", "/home/me/.cache/twinlode/digests.sqlite3"},
        // A relative XDG_CACHE_HOME is invalid and ignored.
        {"relative/cache", "/home/me", "/home/me/.cache/twinlode/digests.sqlite3"},
    };
    // Copies the value, because the pointer from getenv may no longer hold once setenv has run. An
    // unset variable stays distinct from an empty one.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto xdg = saved("XDG_CACHE_HOME"), home = saved("HOME");
    for (const Case& c : cases)
    {
        if (c.xdg)
            setenv("XDG_CACHE_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CACHE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(DefaultDigestCacheFile(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so both variables are put back, or removed
    // again if they were unset, for the tests that follow.
    xdg ? setenv("XDG_CACHE_HOME", xdg->c_str(), 1) : unsetenv("XDG_CACHE_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

// Whatever was at the place is kept aside, a new cache works at once, and the run is
// told in one sentence.
TEST_F(DigestCacheTest, AnUntrustedDatabaseIsSetAsideAndRebuilt)
{
    // Each entry first fills a real cache, which therefore carries Twinlode's mark, and then
    // spoils it. The mark makes the difference to the next test: a spoilt file of our own is moved
    // aside, a foreign one is left alone.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> damages = {
        {"truncated",
         [](const std::string& db) {
             Fill(db, 5000);
             // The first half, with the database header, stays; the pages in the second half are
             // gone.
             ASSERT_EQ(truncate(db.c_str(), std::filesystem::file_size(db) / 2), 0);
         }},
        {"damaged pages",
         [](const std::string& db) {
             Fill(db, 5000);
             std::string bytes = testfiles::ReadFile(db);
             // Overwrites 3000 bytes from the middle on and leaves the header whole. The range
             // fits: 5000 digests of 32 bytes alone take 160,000 bytes.
             for (std::size_t k = bytes.size() / 2; k < bytes.size() / 2 + 3000; ++k)
                 bytes[k] = static_cast<char>(k * 7);
             testfiles::WriteFile(db, bytes);
         }},
        {"another schema version",
         [](const std::string& db) {
             Fill(db, 10);
             // The entries are intact here; the version number alone has to rule the file out. The
             // temporary connection closes at the end of the statement.
             RawDb(db).Exec("PRAGMA user_version = 99");
         }},
    };
    for (const auto& [what, damage] : damages)
    {
        SCOPED_TRACE(what);
        testfiles::TempDir dir;
        const std::string db = dir / "c/digests.sqlite3";
        damage(db);
        // Read after the damage, since the file set aside must hold exactly these bytes.
        const std::string before = testfiles::ReadFile(db);
        {
            DigestCache cache(db);
            EXPECT_TRUE(cache.Enabled());
            EXPECT_NE(Text(cache.Warning()).find("was set aside as"), std::string::npos) << Text(cache.Warning());
            // The new cache starts empty; nothing is carried over from the damaged file.
            EXPECT_FALSE(cache.Lookup(OldKey(1)));
            cache.Store(OldKey(1), DigestOf(1));
            cache.Finish();
        }
        const auto aside = SetAsideFiles(dir / "c");
        ASSERT_EQ(aside.size(), 1u) << testing::PrintToString(testfiles::Listing(dir / "c"));
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(testfiles::ReadFile(aside[0]) == before) << "the file set aside was changed";

        // The second run finds a sound database and has nothing to report, so the warning comes
        // once only.
        DigestCache again(db);
        EXPECT_FALSE(again.Warning()) << Text(again.Warning());
        EXPECT_EQ(again.Lookup(OldKey(1)), DigestOf(1));
    }
}

// A file named as the cache that is not Twinlode's keeps every byte, gains no log,
// journal or copy beside it, and costs the run its cache with one sentence.
TEST_F(DigestCacheTest, AFileThatIsNotOursIsNeitherUsedNorTouched)
{
    const std::string otherDb = "it is another program's database";
    const std::string notDb = "it is not a digest cache";
    struct Case
    {
        const char* what;
        std::string sql;  // run on a new database; empty: `bytes` are the file
        std::string bytes;
        // Refers to one of the two strings above, which outlive the table of cases.
        const std::string& reason;
    };
    // Several cases come close to a real cache: the right table name and version with other
    // columns, a version with no table left, and the exact old layout with one more table. None of
    // these may be enough to claim the file.
    const std::vector<Case> cases = {
        {"a digests table of other columns", "CREATE TABLE digests (name TEXT, sum BLOB); PRAGMA user_version=1", "",
         otherDb},
        {"other tables", "CREATE TABLE notes (text); INSERT INTO notes VALUES ('keep me')", "", otherDb},
        {"other tables, write-ahead log", "PRAGMA journal_mode=WAL; CREATE TABLE notes (text)", "", otherDb},
        {"another program's mark only", "PRAGMA application_id=1234", "", otherDb},
        {"only a version", "PRAGMA user_version=1; CREATE TABLE t (x); DROP TABLE t", "", otherDb},
        {"our old table beside another",
         "CREATE TABLE digests ( device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL,"
         " mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL, digest BLOB NOT NULL, last_seen INTEGER NOT NULL,"
         " PRIMARY KEY (device, inode)) WITHOUT ROWID; CREATE TABLE notes (text); PRAGMA user_version=1",
         "", otherDb},
        {"random bytes", "", testfiles::RandomBytes(8192, 3), notDb},
        {"a line of text", "", "digests are kept elsewhere\n", notDb},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        const std::string db = dir / "digests.sqlite3";
        if (c.sql.empty())
            testfiles::WriteFile(db, c.bytes);
        else
            ASSERT_EQ(RawDb(db).Exec(c.sql), SQLITE_OK);
        const std::string before = testfiles::ReadFile(db);
        // The database must stand alone before the cache sees it, even after write-ahead logging,
        // so that a file found beside it later can only come from the cache.
        ASSERT_EQ(testfiles::Listing(dir.Path()), std::vector<std::string>{"digests.sqlite3"});
        {
            DigestCache cache(db);
            EXPECT_FALSE(cache.Enabled());
            // Compares the whole sentence, so the path, the reason and the full stop are all fixed
            // here.
            EXPECT_EQ(Text(cache.Warning()),
                      "The digest cache \"" + db + "\" is not used in this run: " + c.reason + ".");
            // With the cache off, each call must still be allowed: lookups miss, and storing and
            // finishing leave the disk as it is.
            EXPECT_FALSE(cache.Lookup(OldKey(1)));
            cache.Store(OldKey(1), DigestOf(1));
            cache.Finish();
        }
        EXPECT_TRUE(testfiles::ReadFile(db) == before) << "the file was changed";
        EXPECT_EQ(testfiles::Listing(dir.Path()), std::vector<std::string>{"digests.sqlite3"});
    }
}

// Databases Twinlode makes carry its mark from the start; one made before the mark,
// recognised by its exact layout, keeps its entries and is marked.
TEST_F(DigestCacheTest, OurDatabaseCarriesOurMark)
{
    // Four starting points that all count as Twinlode's own or as nothing yet, so each must end up
    // marked, without a warning and with nothing set aside.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> starts = {
        {"no file", [](const std::string&) {}},
        {"an empty file", [](const std::string& db) { testfiles::WriteFile(db, ""); }},
        {"an empty database", [](const std::string& db) {
             testfiles::MakeDirs(std::filesystem::path(db).parent_path());
             RawDb(db).Exec("PRAGMA journal_mode=WAL");
         }},
        {"the layout from before the mark", [](const std::string& db) { MakeUnmarkedCache(db); }},
    };
    for (const auto& [what, start] : starts)
    {
        SCOPED_TRACE(what);
        testfiles::TempDir dir;
        const std::string db = dir / "c/digests.sqlite3";
        start(db);
        {
            DigestCache cache(db);
            EXPECT_TRUE(cache.Enabled());
            EXPECT_FALSE(cache.Warning()) << Text(cache.Warning());
            cache.Store(OldKey(1), DigestOf(1));
            cache.Finish();
        }
        // SQLite returns the mark in decimal, so the text compared is "1417104484". It is read
        // once the block above has closed the cache.
        EXPECT_EQ(RawDb(db).Query("PRAGMA application_id"), kOurMark);
        EXPECT_EQ(DigestCache(db).Lookup(OldKey(1)), DigestOf(1));
        EXPECT_TRUE(SetAsideFiles(dir / "c").empty());
    }
}

TEST_F(DigestCacheTest, EntriesOfTheLayoutFromBeforeTheMarkAreKept)
{
    MakeUnmarkedCache(Db());
    // This row is OldKey(1) written out: 2049, 1000 + 1 and 4096 + 1. The blob's 64 hex digits "a"
    // are 32 bytes of 0xaa, the digest expected below. The last value is today's day number, so
    // the entry is not old enough to be pruned.
    ASSERT_EQ(RawDb(Db()).Exec("INSERT INTO digests VALUES (2049, 1001, 4097, " + std::to_string(OldKey(1).mtimeNs) +
                               ", " + std::to_string(OldKey(1).ctimeNs) + ", x'" + std::string(64, 'a') + "', " +
                               std::to_string(std::time(nullptr) / 86400) + ")"),
              SQLITE_OK);
    Sha256Digest stored;
    stored.fill(0xaa);
    DigestCache cache(Db());
    EXPECT_FALSE(cache.Warning()) << Text(cache.Warning());
    EXPECT_EQ(cache.Lookup(OldKey(1)), stored);
}

TEST_F(DigestCacheTest, AFolderInTheWayTurnsTheCacheOff)
{
    // A plain file stands where a parent folder is needed, so the folder cannot be made, not even
    // by root.
    testfiles::WriteFile(tmp / "file", "x");
    DigestCache cache(tmp / "file/cache/digests.sqlite3");
    EXPECT_FALSE(cache.Enabled());
    EXPECT_NE(Text(cache.Warning()).find("is not used in this run"), std::string::npos) << Text(cache.Warning());
    EXPECT_FALSE(cache.Lookup(OldKey(1)));
    cache.Store(OldKey(1), DigestOf(1));
    cache.Finish();
}

TEST_F(DigestCacheTest, APlaceThatIsAFolderIsNeitherUsedNorMoved)
{
    // Makes a folder at the very path of the database, not just its parent.
    testfiles::MakeDirs(Db());
    DigestCache cache(Db());
    EXPECT_FALSE(cache.Enabled());
    EXPECT_TRUE(cache.Warning());
    EXPECT_TRUE(std::filesystem::is_directory(Db()));
    EXPECT_TRUE(SetAsideFiles(tmp / "cache").empty());
}

// In a child process without the rights to write to the folder (root's rights are
// given up there), the cache is off with a warning and nothing is created.
TEST_F(DigestCacheTest, AnUnwritableFolderTurnsTheCacheOff)
{
    testfiles::MakeDirs(tmp / "cache");
    // Lets any user pass through the outer folder, so that only the mode of the inner one stops
    // the child.
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((tmp / "cache").c_str(), 0555), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Root may write whatever the mode says, so the child gives root up. The group goes first,
        // since without root's user id it could no longer be changed. Exit code 10 means that this
        // step failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        DigestCache cache(Db());
        cache.Store(OldKey(1), DigestOf(1));
        const bool ok = !cache.Enabled() && Text(cache.Warning()).find("is not used in this run") != std::string::npos;
        cache.Finish();
        // Leaves without running destructors or the rest of the test program, so the child does
        // not delete the parent's temporary folder. The exit code carries the result, as
        // expectations failed in the child would not reach the parent.
        _exit(ok ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(testfiles::Exists(Db()));
}

// Another run that holds the write lock is alive; its database is neither moved nor
// changed, and this run goes without the cache.
TEST_F(DigestCacheTest, ADatabaseLockedTooLongIsLeftToItsHolder)
{
    Fill(Db(), 10);
    RawDb holder(Db());
    // Takes the write lock at once, without having to change anything.
    ASSERT_EQ(holder.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        DigestCache::Options options;
        // A short wait keeps the test quick; the lock is held for the whole life of this cache.
        options.busyTimeout = std::chrono::milliseconds(50);
        DigestCache cache(Db(), options);
        EXPECT_FALSE(cache.Enabled());
        EXPECT_NE(Text(cache.Warning()).find("another run has held it"), std::string::npos) << Text(cache.Warning());
    }
    ASSERT_EQ(holder.Exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(SetAsideFiles(tmp / "cache").empty());
    // With the lock released, the same database works again and still has its entries.
    DigestCache cache(Db());
    EXPECT_FALSE(cache.Warning());
    EXPECT_EQ(cache.Lookup(OldKey(3)), DigestOf(3));
}

// Two runs in two processes write at the same time, each across several batches;
// every entry of both is there afterwards.
TEST_F(DigestCacheTest, TwoRunsWriteAtOnce)
{
    constexpr std::uint64_t count = 30000;
    Fill(Db(), 1);  // both find an existing database
    // No connection is open at this point, as Fill has closed its own. SQLite connections must not
    // be carried across a fork, so each process opens the cache for itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        DigestCache cache(Db());
        // The child writes 30000 to 59999 and the parent 0 to 29999, so no key is written by both
        // and every one can be checked at the end.
        for (std::uint64_t n = count; n < 2 * count; ++n)
            cache.Store(OldKey(n), DigestOf(n));
        cache.Finish();
        _exit(cache.Warning() ? 1 : 0);
    }
    {
        DigestCache cache(Db());
        for (std::uint64_t n = 0; n < count; ++n)
        {
            cache.Store(OldKey(n), DigestOf(n));
            // Mixes reads into the writing, for keys the other process may be storing just now.
            // Whether they hit depends on timing, so the result is not checked.
            cache.Lookup(OldKey(n + count));
        }
        cache.Finish();
        EXPECT_FALSE(cache.Warning()) << Text(cache.Warning());
    }
    int status = 0;
    // The child must have finished before the entries are counted on, or its last batch might be
    // missing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    DigestCache cache(Db());
    for (std::uint64_t n = 0; n < 2 * count; ++n)
        ASSERT_EQ(cache.Lookup(OldKey(n)), DigestOf(n)) << n;
}

// The hashing stage calls one cache from two threads.
TEST_F(DigestCacheTest, OneCacheServesTwoThreads)
{
    constexpr std::uint64_t count = 20000;
    {
        DigestCache cache(Db());
        // Each thread has its own range of keys, 0 to 19999 and 20000 to 39999, so each can expect
        // its own digest back right after storing it, whatever the other does.
        auto work = [&cache](std::uint64_t first) {
            for (std::uint64_t n = first; n < first + count; ++n)
            {
                cache.Store(OldKey(n), DigestOf(n));
                EXPECT_EQ(cache.Lookup(OldKey(n)), DigestOf(n));
            }
        };
        std::thread other(work, count);
        work(0);
        // Finish() and the final checks need both threads to be done storing.
        other.join();
        cache.Finish();
        EXPECT_FALSE(cache.Warning());
    }
    DigestCache cache(Db());
    for (std::uint64_t n = 0; n < 2 * count; ++n)
        ASSERT_EQ(cache.Lookup(OldKey(n)), DigestOf(n)) << n;
}

// Entries are stamped with the day a run last met them; Finish() removes those that no
// run has met for longer than the kept days, and a hit renews the stamp.
TEST_F(DigestCacheTest, EntriesNotMetForLongArePruned)
{
    Fill(Db(), 4);
    // Whole days since the epoch, the unit in which last_seen is kept.
    const std::int64_t today = std::time(nullptr) / 86400;
    {
        RawDb raw(Db());
        // Makes all four entries 100 days old, beyond the kept days; the next statement then sets
        // entry 3 to 89 days, just within them. The order matters, as this update has no
        // condition.
        ASSERT_EQ(raw.Exec("UPDATE digests SET last_seen = " + std::to_string(today - 100)), SQLITE_OK);
        ASSERT_EQ(raw.Exec("UPDATE digests SET last_seen = " + std::to_string(today - 89) +
                           " WHERE inode = " + std::to_string(OldKey(3).id.inode)),
                  SQLITE_OK);
    }
    {
        DigestCache cache(Db());
        // The hit has to come before Finish(), which would otherwise remove this entry along with
        // 1 and 2.
        EXPECT_EQ(cache.Lookup(OldKey(0)), DigestOf(0));  // met again: kept
        cache.Finish();
    }
    DigestCache cache(Db());
    EXPECT_EQ(cache.Lookup(OldKey(0)), DigestOf(0));
    EXPECT_FALSE(cache.Lookup(OldKey(1)));
    EXPECT_FALSE(cache.Lookup(OldKey(2)));
    // Entry 3 was not looked up in the run before, so its age alone has kept it.
    EXPECT_EQ(cache.Lookup(OldKey(3)), DigestOf(3));  // within the kept days
}
