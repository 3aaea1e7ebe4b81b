// SPDX-License-Identifier: MIT
#include "engine/cache/DigestCacheOwner.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sqlite3.h>

#include "engine/os/FileDescriptor.h"

namespace
{
// The version the layout carried before the mark was set.
constexpr std::int64_t kUnmarkedVersion = 1;

// The rows a statement gives, each as its columns joined; none when it fails.
std::optional<std::vector<std::string>> Rows(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row += (text ? text : "") + std::string(1, '\x1f');
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

constexpr const char* kSchemaRows = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";

// What SQLite keeps of `table` once made, compared as it keeps it.
std::vector<std::string> SchemaOf(const char* table)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, table, nullptr, nullptr, nullptr) == SQLITE_OK)
        rows = Rows(db, kSchemaRows).value_or(rows);
    sqlite3_close(db);
    return rows;
}

// A URI for the file, so that it can be opened as immutable.
std::string FileUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri += static_cast<char>(c);
        else
            uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return uri + "?immutable=1";
}
} // namespace

std::optional<CacheOwner> OwnerOf(sqlite3* db, const char* table)
{
    const auto id = Rows(db, "PRAGMA application_id");
    if (!id || id->size() != 1)
        return std::nullopt;
    const std::int64_t application = std::stoll(id->front());
    if (application == kDigestCacheApplicationId)
        return CacheOwner::Twinlode;
    if (application != 0)
        return CacheOwner::Other;
    const auto version = Rows(db, "PRAGMA user_version");
    const auto schema = Rows(db, kSchemaRows);
    if (!version || version->size() != 1 || !schema)
        return std::nullopt;
    const std::int64_t user = std::stoll(version->front());
    if (user == 0 && schema->empty())
        return CacheOwner::Empty;
    if (user == kUnmarkedVersion && *schema == SchemaOf(table))
        return CacheOwner::Unmarked;
    return CacheOwner::Other;
}

CacheOwner OwnerOfFile(const std::string& path, const char* table, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return CacheOwner::Empty;
    // The mark is read from the header itself: a database of ours whose pages are
    // damaged (or cut short) is still known as ours, to be set aside.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
    {
        reason = std::string("reading it: ") + std::strerror(errno);
        return CacheOwner::Other;
    }
    unsigned char header[100];
    if (pread(file.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
    {
        reason = "it is not a digest cache";
        return CacheOwner::Other;
    }
    const std::uint32_t mark = std::uint32_t(header[68]) << 24 | std::uint32_t(header[69]) << 16 |
                               std::uint32_t(header[70]) << 8 | header[71];
    if (mark == kDigestCacheApplicationId)
        return CacheOwner::Twinlode;
    reason = kOtherProgramsDatabase;
    if (mark != 0)
        return CacheOwner::Other;
    // Unmarked: its tables tell.
    sqlite3* db = nullptr;
    std::optional<CacheOwner> owner;
    if (sqlite3_open_v2(FileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK)
        owner = OwnerOf(db, table);
    if (!owner)
        reason = std::string("reading it: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return owner.value_or(CacheOwner::Other);
}
