// SPDX-License-Identifier: MIT
#include "engine/cache/DigestCache.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "Common/zwxFileCommon.h"
#include "engine/cache/DigestCacheOwner.h"
#include "engine/model/BytePath.h"
#include "engine/os/FileDescriptor.h"

namespace
{
// PRAGMA user_version of the layout below; a database of ours with another one is set aside.
constexpr int kSchema = 1;
// Entries land on pages all over the table, so a batch rewrites most of the table's
// pages whatever its size: batches of a fixed size rewrite a large table many times
// over (a million entries took 8 to 16 s). Pending entries are written once as many
// have gathered as the table holds (at least kBatch), so that each page is written a
// bounded number of times; or once the oldest has waited kMaxWait, so that a crash
// loses little.
constexpr std::size_t kBatch = 65536;
constexpr std::chrono::seconds kMaxWait{30};
// Rows per page of the table, taken low: the table's size is estimated from its pages.
constexpr std::int64_t kRowsPerPage = 32;
// Lookups share one read snapshot for at most this many lookups or kMaxSnapshot:
// starting one per lookup costs several locking system calls, and a snapshot held for
// long would keep other runs' entries out of sight and their log from being folded back.
constexpr std::size_t kReadsPerSnapshot = 65536;
constexpr std::chrono::seconds kMaxSnapshot{2};
// Pages read through a mapping of the file (up to this much of it), pages written kept
// in a cache of this size.
constexpr long long kMapBytes = 1LL << 30;
constexpr int kCacheKiB = 32 << 10;
// Timestamps are taken from a coarse clock: two changes within one tick leave the
// same times. Files whose times are whole seconds live on a file system that keeps
// nothing finer (FAT keeps two-second steps).
constexpr std::int64_t kFineTick = 50'000'000;
constexpr std::int64_t kCoarseTick = 2'000'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;

// Stored by device and inode, so that a file that changes replaces its old entry
// instead of adding one beside it.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS digests ("
    " device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,"
    " digest BLOB NOT NULL, last_seen INTEGER NOT NULL,"
    " PRIMARY KEY (device, inode)) WITHOUT ROWID";

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * kSecond + t.tv_nsec; }

// SQLite integers are signed; unsigned numbers are kept by their bits.
std::int64_t AsStored(std::uint64_t n) { return static_cast<std::int64_t>(n); }

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The single value a query gives, as text; none when it fails.
std::optional<std::string> QueryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<std::string> value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value = text ? text : "";
    }
    sqlite3_finalize(stmt);
    return value;
}

// Creates the folders above `path` (private to the user, as cache folders are).
bool MakeParents(const std::string& path, std::string& reason)
{
    const std::string folder(BytePath::Parent(path));
    if (folder == "/" || folder == ".")
        return true;
    if (!MakeParents(folder, reason))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        reason = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

wxString Shown(const std::string& path)
{
    return zsFileCommon::DisplayNameFromBytes(path, zsFileCommon::NameForm::Visible);
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
} // namespace

DigestCache::DigestCache(std::string path, const Options& options) : m_path(std::move(path)), m_options(options)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    m_today = now.tv_sec / 86400;
    m_settledBeforeNs = Nanoseconds(now);

    OpenOrRebuild();
}

void DigestCache::OpenOrRebuild()
{
    const auto notUsed = [this](const std::string& reason) {
        m_warning = wxString::Format("The digest cache \"%s\" is not used in this run: %s.", Shown(m_path),
                                     Shown(reason));
    };
    if (m_path.empty())
    {
        m_warning = wxString("The digest cache is not used in this run: there is no home folder to keep it in.");
        return;
    }
    std::string reason;
    if (!MakeParents(m_path, reason))
        return notUsed(reason);
    struct stat judged{};
    // SQLite answers some lock conflicts at once instead of through its busy handler
    // (a second run opening the database while the first turns it to its log mode):
    // such an answer is tried again until the busy timeout has passed.
    const auto deadline = std::chrono::steady_clock::now() + m_options.busyTimeout;
    Opened opened = Open(reason, judged);
    while (opened == Opened::Busy && std::chrono::steady_clock::now() < deadline)
    {
        Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        opened = Open(reason, judged);
    }
    if (opened == Opened::Yes)
        return;
    Close();
    // A lock held this long belongs to a run that is still alive (a dead one holds no
    // locks): renaming the database under it would let it delete the new one's log
    // when it closes, and a slow run is no reason to drop every entry.
    if (opened == Opened::Busy)
        return notUsed(wxString::Format("another run has held it for more than %g s",
                                        m_options.busyTimeout.count() / 1000.0)
                           .utf8_string());
    // Another program's file is left exactly as it is, whatever --cache-file named.
    if (opened == Opened::Foreign)
        return notUsed(reason);
    // Never trusted, never fatal: a database of ours that cannot be used is kept aside
    // and a new one is started in its place.
    std::string aside;
    const Aside moved = SetAside(judged, aside);
    if (moved == Aside::Kept)
        return notUsed(reason);
    std::string again;
    struct stat ignored{};
    if (Open(again, ignored) != Opened::Yes)
    {
        Close();
        if (moved == Aside::Gone)
            return notUsed(again);
        m_warning = wxString::Format("The digest cache \"%s\" could not be used (%s); it was set aside as \"%s\", "
                                     "and a new one could not be made (%s), so the cache is not used in this run.",
                                     Shown(m_path), Shown(reason), Shown(aside), Shown(again));
        return;
    }
    if (moved == Aside::Gone)
        m_warning = wxString::Format("The digest cache \"%s\" could not be used (%s); another run has replaced it, "
                                     "and this run uses the new one.",
                                     Shown(m_path), Shown(reason));
    else
        m_warning = wxString::Format("The digest cache \"%s\" could not be used (%s); it was set aside as \"%s\" "
                                     "and a new one was started.",
                                     Shown(m_path), Shown(reason), Shown(aside));
}

DigestCache::~DigestCache()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Flush(true);
    Close();
}

DigestCache::Opened DigestCache::Open(std::string& reason, struct stat& judged)
{
    const auto failed = [&](const char* doing) {
        reason = std::string(doing) + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? Opened::Busy : Opened::Untrusted;
    };
    if (stat(m_path.c_str(), &judged) != 0)
        judged = {};
    // Nothing that could write is opened on a file before it is known to be ours.
    if (OwnerOfFile(m_path, kCreate, reason) == CacheOwner::Other)
        return Opened::Foreign;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return failed("opening it");
    sqlite3_busy_timeout(m_db, static_cast<int>(m_options.busyTimeout.count()));
    // Owner and version are read in one transaction: between two, another run may
    // create the table and its version.
    if (!Exec(m_db, "BEGIN"))
        return failed("reading it");
    const auto owner = OwnerOf(m_db, kCreate);
    const auto version = QueryText(m_db, "PRAGMA user_version");
    if (!owner || !version || !Exec(m_db, "COMMIT"))
        return failed("reading it");
    if (*owner == CacheOwner::Other)
    {
        reason = kOtherProgramsDatabase;
        return Opened::Foreign;
    }
    if (*owner == CacheOwner::Twinlode && std::atoi(version->c_str()) != kSchema)
    {
        reason = "it is a digest cache of another version (" + *version + ")";
        return Opened::Untrusted;
    }
    const auto check = QueryText(m_db, "PRAGMA quick_check");
    if (!check)
        return failed("checking it");
    if (*check != "ok")
    {
        // SQLite heads its findings with the schema name, on a line of its own.
        const std::string head = "*** in database main ***\n";
        reason = "it is damaged: " + (check->rfind(head, 0) == 0 ? check->substr(head.size()) : *check);
        return Opened::Untrusted;
    }
    // Only a database found to be ours (or empty) is switched to the log mode: a damaged
    // one set aside must keep its bytes.
    const auto mode = QueryText(m_db, "PRAGMA journal_mode=WAL");
    if (!mode)
        return failed("reading it");
    if (*mode != "wal")
    {
        reason = "it cannot keep a write-ahead log";
        return Opened::Untrusted;
    }
    // A lost last batch after a power cut costs only hashing again, never a damaged
    // database: the log's normal sync is enough. Reads through a mapping spare a
    // system call per page, which on a re-run over a large tree is most of the cost.
    if (!Exec(m_db, "PRAGMA synchronous=NORMAL") || !Exec(m_db, ("PRAGMA mmap_size=" + std::to_string(kMapBytes)).c_str()) ||
        !Exec(m_db, ("PRAGMA cache_size=-" + std::to_string(kCacheKiB)).c_str()))
        return failed("setting it up");
    // Taking the write lock once here shows early whether this run can write at all.
    if (!Exec(m_db, "BEGIN IMMEDIATE"))
        return failed("writing to it");
    // The mark goes with the table: a database that holds it is known to be ours.
    if (!Exec(m_db, kCreate) || !Exec(m_db, ("PRAGMA user_version=" + std::to_string(kSchema)).c_str()) ||
        !Exec(m_db, ("PRAGMA application_id=" + std::to_string(kDigestCacheApplicationId)).c_str()) ||
        !Exec(m_db, "COMMIT"))
    {
        const Opened result = failed("writing to it");
        Exec(m_db, "ROLLBACK");
        return result;
    }
    const auto pages = QueryText(m_db, "PRAGMA page_count");
    m_tableRows = pages ? std::atoll(pages->c_str()) * kRowsPerPage : 0;
    return Prepare(reason) ? Opened::Yes : Opened::Untrusted;
}

bool DigestCache::Prepare(std::string& reason)
{
    const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    };
    if (prepare("SELECT size, mtime_ns, ctime_ns, digest, last_seen FROM digests WHERE device = ?1 AND inode = ?2",
                &m_lookup) &&
        prepare("INSERT OR REPLACE INTO digests VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", &m_insert) &&
        prepare("UPDATE digests SET last_seen = ?3 WHERE device = ?1 AND inode = ?2", &m_touch))
        return true;
    reason = std::string("preparing it: ") + sqlite3_errmsg(m_db);
    return false;
}

void DigestCache::Close()
{
    m_reading = false;
    for (sqlite3_stmt** stmt : {&m_lookup, &m_insert, &m_touch})
    {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    // Closing the last connection also folds the log back into the database.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

DigestCache::Aside DigestCache::SetAside(const struct stat& judged, std::string& aside)
{
    // Runs that found the same file wanting take turns, and only the first moves it:
    // a later one would move the new database's log.
    const std::string folder(BytePath::Parent(m_path));
    const FileDescriptor lockedFolder(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lockedFolder.valid() || flock(lockedFolder.get(), LOCK_EX) != 0)
        return Aside::Kept;
    struct stat now;
    if (lstat(m_path.c_str(), &now) != 0)
        return errno == ENOENT ? Aside::Gone : Aside::Kept;
    if (now.st_dev != judged.st_dev || now.st_ino != judged.st_ino)
        return Aside::Gone;
    if (!S_ISREG(now.st_mode))
        return Aside::Kept;

    char stamp[32];
    const std::time_t clock = std::time(nullptr);
    tm local{};
    localtime_r(&clock, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    aside = m_path + ".broken-" + stamp;
    for (int n = 2; lstat(aside.c_str(), &now) == 0; ++n)
        aside = m_path + ".broken-" + stamp + "-" + std::to_string(n);
    // The log first: left beside a new database of the same name, it would be replayed
    // into it. The shared-memory index is rebuilt from the log by whoever opens next.
    const std::string wal = m_path + "-wal";
    const bool walMoved = rename(wal.c_str(), (aside + "-wal").c_str()) == 0;
    if (rename(m_path.c_str(), aside.c_str()) != 0)
    {
        if (walMoved)
            rename((aside + "-wal").c_str(), wal.c_str());
        return Aside::Kept;
    }
    unlink((m_path + "-shm").c_str());
    return Aside::Moved;
}

bool DigestCache::Enabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db != nullptr;
}

std::optional<wxString> DigestCache::Warning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_warning;
}

void DigestCache::Fail(const char* doing)
{
    if (!m_warning)
        m_warning = wxString::Format("The digest cache \"%s\" was turned off during the run: %s failed (%s).",
                                     Shown(m_path), doing, FromUtf8(sqlite3_errmsg(m_db)));
    m_pending.clear();
    m_restamps.clear();
    Close();
}

std::optional<Sha256Digest> DigestCache::Lookup(const FileKey& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    // What this run stored is found before it is written.
    if (const auto it = m_pending.find(key.id); it != m_pending.end())
        return it->second.key == key ? std::optional(it->second.digest) : std::nullopt;

    if (!BeginReading())
        return std::nullopt;
    sqlite3_bind_int64(m_lookup, 1, AsStored(key.id.device));
    sqlite3_bind_int64(m_lookup, 2, AsStored(key.id.inode));
    const int rc = sqlite3_step(m_lookup);
    std::optional<Sha256Digest> digest;
    std::int64_t lastSeen = 0;
    if (rc == SQLITE_ROW && sqlite3_column_int64(m_lookup, 0) == AsStored(key.size) &&
        sqlite3_column_int64(m_lookup, 1) == key.mtimeNs && sqlite3_column_int64(m_lookup, 2) == key.ctimeNs &&
        sqlite3_column_bytes(m_lookup, 3) == static_cast<int>(Sha256Digest().size()))
    {
        digest.emplace();
        std::memcpy(digest->data(), sqlite3_column_blob(m_lookup, 3), digest->size());
        lastSeen = sqlite3_column_int64(m_lookup, 4);
    }
    sqlite3_reset(m_lookup);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    {
        Fail("reading");
        return std::nullopt;
    }
    // Stamps are renewed when a third of the kept days has passed, so that most runs over
    // an unchanged tree write nothing. An entry is then kept for at least two thirds of
    // the kept days after it was last met. They are renewed all at once when the run
    // ends: on a large tree they come all at once too, and would rewrite the table with
    // every batch.
    if (digest && lastSeen < m_today - m_options.keepDays / 3)
        m_restamps.push_back(key.id);
    if (++m_reads >= kReadsPerSnapshot || std::chrono::steady_clock::now() - m_snapshotStart >= kMaxSnapshot)
        EndReading();
    return digest;
}

void DigestCache::Store(const FileKey& key, const Sha256Digest& digest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db)
        return;
    // A change within the same clock tick as the last one would leave the key as it is:
    // only files whose last change is older than a tick when the run began are kept.
    // Later changes, while the run reads the file, give a key this entry cannot match.
    const bool coarse = key.mtimeNs % kSecond == 0 && key.ctimeNs % kSecond == 0;
    const std::int64_t tick = coarse ? kCoarseTick : kFineTick;
    if (key.ctimeNs > m_settledBeforeNs - tick || key.mtimeNs > m_settledBeforeNs - tick)
        return;
    Queue(key, digest);
}

void DigestCache::Queue(const FileKey& key, const Sha256Digest& digest)
{
    if (m_pending.empty())
        m_firstPending = std::chrono::steady_clock::now();
    m_pending[key.id] = Pending{key, digest};
    if (m_pending.size() >= std::max(kBatch, static_cast<std::size_t>(m_tableRows)) ||
        std::chrono::steady_clock::now() - m_firstPending >= kMaxWait)
        Flush(false);
}

bool DigestCache::BeginReading()
{
    if (m_reading)
        return true;
    if (!Exec(m_db, "BEGIN"))
    {
        Fail("reading");
        return false;
    }
    m_reading = true;
    m_reads = 0;
    m_snapshotStart = std::chrono::steady_clock::now();
    return true;
}

void DigestCache::EndReading()
{
    if (m_reading && m_db)
        Exec(m_db, "COMMIT");
    m_reading = false;
}

void DigestCache::Flush(bool withRestamps)
{
    if (!m_db || (m_pending.empty() && (!withRestamps || m_restamps.empty())))
        return;
    EndReading();
    if (!Exec(m_db, "BEGIN IMMEDIATE"))
    {
        Fail("writing");
        return;
    }
    // In key order, so that neighbouring entries are written together.
    std::vector<const Pending*> sorted;
    sorted.reserve(m_pending.size());
    for (const auto& entry : m_pending)
        sorted.push_back(&entry.second);
    std::sort(sorted.begin(), sorted.end(), [](const Pending* a, const Pending* b) {
        return a->key.id < b->key.id;
    });
    const auto step = [this](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            Fail("writing");
        return rc == SQLITE_DONE;
    };
    for (const Pending* entry : sorted)
    {
        const Pending& pending = *entry;
        sqlite3_bind_int64(m_insert, 1, AsStored(pending.key.id.device));
        sqlite3_bind_int64(m_insert, 2, AsStored(pending.key.id.inode));
        sqlite3_bind_int64(m_insert, 3, AsStored(pending.key.size));
        sqlite3_bind_int64(m_insert, 4, pending.key.mtimeNs);
        sqlite3_bind_int64(m_insert, 5, pending.key.ctimeNs);
        sqlite3_bind_blob(m_insert, 6, pending.digest.data(), static_cast<int>(pending.digest.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_insert, 7, m_today);
        if (!step(m_insert))
            return;
    }
    if (withRestamps)
    {
        std::sort(m_restamps.begin(), m_restamps.end());
        for (const FileId& id : m_restamps)
        {
            sqlite3_bind_int64(m_touch, 1, AsStored(id.device));
            sqlite3_bind_int64(m_touch, 2, AsStored(id.inode));
            sqlite3_bind_int64(m_touch, 3, m_today);
            if (!step(m_touch))
                return;
        }
    }
    if (!Exec(m_db, "COMMIT"))
    {
        Fail("writing");
        return;
    }
    m_tableRows += static_cast<std::int64_t>(m_pending.size());
    m_pending.clear();
    if (withRestamps)
        m_restamps.clear();
}

void DigestCache::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Flush(true);
    if (!m_db)
        return;
    EndReading();
    sqlite3_stmt* prune = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "DELETE FROM digests WHERE last_seen < ?1", -1, &prune, nullptr);
    if (rc == SQLITE_OK)
    {
        sqlite3_bind_int64(prune, 1, m_today - m_options.keepDays);
        rc = sqlite3_step(prune);
        sqlite3_finalize(prune);
    }
    if (rc != SQLITE_DONE)
    {
        Fail("removing old entries");
        return;
    }
    Close();
}
