// SPDX-License-Identifier: MIT
// Whose SQLite file a digest cache path holds. Twinlode marks its database with its
// application id; only a file so marked is ever changed, set aside or replaced. An empty
// database is new, and a database of the layout used before the mark (user version 1
// and exactly the digests table) is Twinlode's too. Anything else belongs to someone
// else and is left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

// PRAGMA application_id of Twinlode's digest cache: "TwLd".
constexpr std::int32_t kDigestCacheApplicationId = 0x54774C64;

// Why a database judged Other is not used.
constexpr const char* kOtherProgramsDatabase = "it is another program's database";

enum class CacheOwner
{
    Twinlode,
    // Nothing in it yet (no table, no versions, or no file at all).
    Empty,
    // Twinlode's layout from before the mark: adopted by marking it.
    Unmarked,
    Other,
};

// Judged through `db` inside the caller's transaction; `table` is the statement that
// creates Twinlode's table. None when a read failed (the connection's error says why).
std::optional<CacheOwner> OwnerOf(sqlite3* db, const char* table);

// Judged from the file at `path` before any connection that could write is opened: it
// is read as an immutable file, which takes no lock and leaves no journal, log or
// index beside it. Where no regular file stands there is nothing to judge: Empty (the
// opener makes the file, or finds the place wanting). For Other, `reason` says what
// the file is. The file alone may lag behind a write-ahead log in use, so OwnerOf()
// judges again once the database is open.
CacheOwner OwnerOfFile(const std::string& path, const char* table, std::string& reason);
