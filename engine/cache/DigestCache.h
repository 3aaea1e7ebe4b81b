// SPDX-License-Identifier: MIT
// SHA-256 digests of whole files kept between runs, so that a file that has not changed
// since an earlier run is not read again. An SQLite database in write-ahead-log mode:
// readers never wait, several runs may share one database, and each run writes in
// short batches.
//
// A file is known by its device and inode; its entry is trusted only while size,
// modification time and change time (nanoseconds) are all unchanged. No file contents
// and no partial digests are kept.
//
// The cache never fails a run. A database of ours that cannot be trusted (damaged pages,
// another schema) is renamed aside and started afresh. A file that is not ours (see
// DigestCacheOwner.h) is neither used nor touched, and one that cannot be used at all
// (locked for too long, no rights) turns the cache off. Either way Warning() then holds
// the one sentence the run should show; the cache logs nothing itself.
//
// All members may be called from several threads.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "engine/model/FileEntries.h"
#include "engine/model/FileKey.h"

struct sqlite3;
struct sqlite3_stmt;

class DigestCache
{
public:
    struct Options
    {
        // How long to wait for another run that holds the database before giving up on it.
        std::chrono::milliseconds busyTimeout{10000};
        // Entries no run has met for this many days are removed by Finish() (those not
        // met for two thirds of it may be).
        int keepDays = 90;
    };

    // Opens (or creates, with its folders) the database at `path` for one run.
    explicit DigestCache(std::string path) : DigestCache(std::move(path), Options{}) {}
    DigestCache(std::string path, const Options& options);
    // Writes what is still pending, without pruning.
    ~DigestCache();
    DigestCache(const DigestCache&) = delete;
    DigestCache& operator=(const DigestCache&) = delete;

    // False when the cache is off for this run (Warning() says why).
    bool Enabled() const;
    const std::string& Path() const { return m_path; }

    // The digest stored for exactly this key.
    std::optional<Sha256Digest> Lookup(const FileKey& key);
    // Remembers the digest of the file's bytes. `key` must be taken before the bytes are
    // read (the run's measurement of the file), so that a change since gives a newer
    // key than the one stored. Files changed just before the run are not stored. Written in
    // batches.
    void Store(const FileKey& key, const Sha256Digest& digest);
    // Writes the pending entries and removes the ones no run has met for a long time.
    void Finish();

    std::optional<wxString> Warning() const;

private:
    struct Pending
    {
        FileKey key;
        Sha256Digest digest;
    };

    // Foreign: the file is not ours and is left as it is.
    enum class Opened { Yes, Busy, Untrusted, Foreign };
    // On failure `reason` says why, and `judged` is the file that was found wanting.
    Opened Open(std::string& reason, struct stat& judged);
    bool Prepare(std::string& reason);
    void Close();
    // Moved: the judged file was renamed to `aside`. Gone: another run has already
    // moved or replaced it. Kept: it may not be moved (not a plain file, no rights).
    enum class Aside { Moved, Gone, Kept };
    Aside SetAside(const struct stat& judged, std::string& aside);
    // Opens the database; what cannot be trusted is set aside and started afresh.
    void OpenOrRebuild();
    // Writes the pending rows, and the renewed stamps when `withRestamps`.
    void Flush(bool withRestamps);
    // Lookups read in a shared snapshot (see kReadsPerSnapshot).
    bool BeginReading();
    void EndReading();
    // Turns the cache off for the rest of the run after a failed statement.
    void Fail(const char* doing);
    void Queue(const FileKey& key, const Sha256Digest& digest);

    std::string m_path;
    Options m_options;
    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_lookup = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_touch = nullptr;
    std::optional<wxString> m_warning;
    // Days since the epoch: the stamp of entries met in this run.
    std::int64_t m_today = 0;
    // Entries whose change time is this late may change again within the same timestamp
    // tick without the key showing it; they are not stored.
    std::int64_t m_settledBeforeNs = 0;
    std::unordered_map<FileId, Pending> m_pending;
    // Entries met again whose day stamp is old.
    std::vector<FileId> m_restamps;
    // About how many rows the table holds (see kBatch).
    std::int64_t m_tableRows = 0;
    std::chrono::steady_clock::time_point m_firstPending;
    bool m_reading = false;
    std::size_t m_reads = 0;
    std::chrono::steady_clock::time_point m_snapshotStart;
};
