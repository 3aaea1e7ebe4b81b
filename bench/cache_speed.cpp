// SPDX-License-Identifier: MIT
// Times the digest cache on N entries (default 1,000,000): storing them in a new
// database, opening it again, looking every entry up (in another order than stored),
// looking up as many files that changed and as many that were never stored, and a run
// a month later, whose hits renew their day stamps.
//
//   cache_speed [N] [FOLDER]      FOLDER: where the database goes (default: a new one under /tmp)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <wx/init.h>

#include "engine/cache/DigestCache.h"

namespace
{
FileKey KeyOf(std::uint64_t n)
{
    // Inodes spread as on a real file system; times well in the past.
    const std::int64_t base = 1'650'000'000LL * 1'000'000'000LL;
    return FileKey{{66306, 12'000'000 + n * 37}, 1000 + (n * 7919) % 200'000, base + std::int64_t(n) * 1'234'567,
                   base + std::int64_t(n) * 1'234'577};
}

Sha256Digest DigestOf(std::uint64_t n)
{
    Sha256Digest d;
    std::mt19937_64 rng(n);
    for (auto& b : d)
        b = static_cast<std::uint8_t>(rng());
    return d;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, double seconds, std::uint64_t n)
{
    std::printf("%-38s %8.3f s  %7.2f us/entry\n", what, seconds, seconds * 1e6 / double(n));
}

// Looks up KeyOf(n) for each n of `order`, changed by `change`; returns how many were found.
template <typename Change>
std::uint64_t LookUp(DigestCache& cache, const std::vector<std::uint64_t>& order, Change change)
{
    std::uint64_t found = 0;
    for (std::uint64_t n : order)
    {
        FileKey key = KeyOf(n);
        change(key);
        found += cache.Lookup(key).has_value();
    }
    return found;
}
void Same(FileKey&) {}
} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    std::string folder = argc > 2 ? argv[2] : "";
    if (folder.empty())
    {
        char pattern[] = "/tmp/twinlode-cache-speed-XXXXXX";
        folder = mkdtemp(pattern);
    }
    const std::string path = folder + "/digests.sqlite3";
    std::vector<std::uint64_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(1));
    std::vector<Sha256Digest> digests(count);
    for (std::uint64_t n = 0; n < count; ++n)
        digests[n] = DigestOf(n);

    std::printf("%llu entries in %s\n", static_cast<unsigned long long>(count), path.c_str());
    auto start = std::chrono::steady_clock::now();
    {
        DigestCache cache(path);
        // In another order than the inodes, as a walk meets them.
        std::vector<std::uint64_t> walk(order.rbegin(), order.rend());
        for (std::uint64_t n : walk)
            cache.Store(KeyOf(n), digests[n]);
        cache.Finish();
    }
    Report("store, new database, and finish", Seconds(start), count);
    struct stat st;
    stat(path.c_str(), &st);
    std::printf("%-38s %8.1f MB\n", "database size", double(st.st_size) / 1e6);

    start = std::chrono::steady_clock::now();
    DigestCache cache(path);
    Report("open (with quick_check)", Seconds(start), count);
    start = std::chrono::steady_clock::now();
    const std::uint64_t hits = LookUp(cache, order, Same);
    Report("lookup, all found", Seconds(start), count);
    // A run looks its candidates up in key order, as the walk's order is no help.
    std::vector<std::uint64_t> byKey(count);
    std::iota(byKey.begin(), byKey.end(), 0);
    start = std::chrono::steady_clock::now();
    const std::uint64_t hitsInOrder = LookUp(cache, byKey, Same);
    Report("lookup in key order, all found", Seconds(start), count);
    start = std::chrono::steady_clock::now();
    std::uint64_t misses = count - LookUp(cache, order, [](FileKey& k) { ++k.mtimeNs; });
    Report("lookup, all changed", Seconds(start), count);
    start = std::chrono::steady_clock::now();
    misses += count - LookUp(cache, order, [](FileKey& k) { ++k.id.inode; });
    Report("lookup, none stored", Seconds(start), count);
    start = std::chrono::steady_clock::now();
    cache.Finish();
    Report("finish (prune)", Seconds(start), count);

    start = std::chrono::steady_clock::now();
    {
        DigestCache again(path);
        LookUp(again, order, Same);
        again.Finish();
    }
    Report("re-run: open, lookup all, finish", Seconds(start), count);

    // A month later every hit renews its stamp.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "UPDATE digests SET last_seen = last_seen - 31", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    start = std::chrono::steady_clock::now();
    {
        DigestCache monthLater(path);
        LookUp(monthLater, order, Same);
        monthLater.Finish();
    }
    Report("a month later: the same, restamped", Seconds(start), count);

    std::printf("found %llu of %llu; missed %llu of %llu\n", static_cast<unsigned long long>(hits),
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(misses),
                static_cast<unsigned long long>(2 * count));
    if (argc <= 2)
    {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
        rmdir(folder.c_str());
    }
    return hits == count && hitsInOrder == count && misses == 2 * count ? 0 : 1;
}
