// WorkerThread, steps 4 and 5: same-size files get their SHA-256; only digests that
// occur twice stay.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <tuple>

#include <sys/stat.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/CopyFinder.h"
#include "engine/DescriptorLimit.h"
#include "engine/DigestCache.h"
#include "engine/EqualRuns.h"
#include "engine/FolderHandles.h"
#include "engine/HashingBytes.h"
#include "engine/ShareWork.h"
#include "engine/WholeReads.h"
#include "engine/WorkerThread.h"

namespace
{
// Chunks of `count` positions, [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> Chunks(std::size_t count)
{
    constexpr std::size_t kChunk = 2048;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t begin = 0; begin < count; begin += kChunk)
        chunks.emplace_back(begin, std::min(begin + kChunk, count));
    return chunks;
}

// Sorted so that the files of a folder come together and each folder is opened once.
void SortByFolder(std::vector<std::size_t>& indices, const std::vector<FileEntries::Entry>& entries)
{
    std::stable_sort(indices.begin(), indices.end(),
                     [&entries](std::size_t a, std::size_t b) { return entries[a].folder < entries[b].folder; });
}

// What one thread of step 4 reads with: its own finder, folder handles and ring
// (none of them is shared between threads). Of its share of descriptors, a quarter
// goes to folder handles and the rest, but for the ring's own, to the files it holds
// open at once: a batch of small files, or the larger files compared in lockstep.
struct Reader
{
    Reader(const FileEntries& entries, std::function<bool()> cancelled, std::function<void(std::size_t)> progress,
           std::atomic<std::uint64_t>* bytesRead, std::size_t descriptors)
        : folders(entries, descriptors / 4), finder(std::move(cancelled), std::move(progress)),
          open([this, &entries, bytesRead](std::size_t i) {
              OpenFile file = folders.Open(entries[i]);
              file.bytesRead = bytesRead;
              return file;
          }),
          reads([this, &entries, bytesRead](std::size_t i) {
              WholeReads::Place place;
              place.folder = folders.Folder(entries[i]);
              place.error = place.folder < 0 ? errno : 0;
              place.folderId = entries[i].folder;
              place.name = folders.Name(entries[i]);
              place.size = entries[i].size;
              place.bytesRead = bytesRead;
              return place;
          },
          WholeReads::Calls::Batched, FilesAtOnce(descriptors))
    {
        finder.HoldOpenAtMost(FilesAtOnce(descriptors));
    }
    static std::size_t FilesAtOnce(std::size_t descriptors) { return descriptors - descriptors / 4 - 2; }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    FolderHandles folders;
    CopyFinder finder;
    const CopyFinder::Opener open;
    WholeReads reads;
};

bool HasDigest(const CopyFinder::Outcome& outcome) { return outcome.kind == CopyFinder::Outcome::Kind::Copy; }

// The files marked `unverified` whose digest another file also has.
std::vector<std::size_t> CachedCopies(const std::vector<bool>& unverified,
                                      const std::vector<CopyFinder::Outcome>& outcomes)
{
    std::vector<std::size_t> digested;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (HasDigest(outcomes[i]))
            digested.push_back(i);
    std::sort(digested.begin(), digested.end(),
              [&](std::size_t a, std::size_t b) { return outcomes[a].digest < outcomes[b].digest; });
    std::vector<std::size_t> shared;
    ForEachRun(
        digested.size(),
        [&](std::size_t a, std::size_t b) { return outcomes[digested[a]].digest == outcomes[digested[b]].digest; },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; end - begin > 1 && k < end; ++k)
                if (unverified[digested[k]])
                    shared.push_back(digested[k]);
        });
    return shared;
}

// The job's digest cache for the length of step 4. However the step ends, what it
// learnt is written, and the cache's warning, if any, is logged once, on the worker
// thread, so that it lands in the run's final message.
class StepCache
{
public:
    explicit StepCache(const wxString& file)
    {
        if (!file.empty())
            m_cache.emplace(FileNameToBytes(file));
    }
    ~StepCache()
    {
        if (!m_cache)
            return;
        m_cache->Finish();
        if (const auto warning = m_cache->Warning())
            wxLogWarning("%s", *warning);
    }
    StepCache(const StepCache&) = delete;
    StepCache& operator=(const StepCache&) = delete;

    // None when the job has no cache or it cannot be used.
    DigestCache* Get() { return m_cache && m_cache->Enabled() ? &*m_cache : nullptr; }

private:
    std::optional<DigestCache> m_cache;
};

// The key of the entry's file as step 2 measured it.
FileKey KeyMeasured(const FileEntries::Entry& entry)
{
    const FileEntries::Entry::Measured& m = entry.measured;
    return FileKey{m.device, m.inode, entry.size, m.mtimeNs, m.ctimeNs};
}

// Whether the entry's file is still the regular file step 2 measured, unchanged. A file
// changed in place takes its key as it is now, under which its new digest is kept.
bool StillAsMeasured(FolderHandles& folders, FileEntries::Entry& entry)
{
    struct stat st;
    if (!folders.Stat(entry, st) || !S_ISREG(st.st_mode))
        return false;
    const FileKey now = FileKey::FromStat(st);
    if (now == KeyMeasured(entry))
        return true;
    if (now.size == entry.size)
        entry.measured = {now.device, now.inode, now.mtimeNs, now.ctimeNs};
    return false;
}
} // namespace

void WorkerThread::CompareHash()
{
    auto& entries = m_entries.Entries();
    const std::size_t m = entries.size();
    BeginStep(Step::HashFiles, m);
    if (m == 0)
        return;
    ReportProgress(0);

    std::vector<CopyFinder::Outcome> outcomes(m);
    // Files decided by either thread; only this thread reports the count.
    std::atomic<std::size_t> decided{0};
    const auto cancelled = [this] { return CancelRequested(); };
    HashingBytes bytes(*m_frame);
    const std::size_t descriptors = DescriptorsPerThread(2);
    Reader onWorker(
        m_entries, cancelled,
        [&](std::size_t n) {
            ReportProgress(decided += n);
            bytes.Report();
        },
        bytes.Counter(), descriptors);
    Reader onHelper(m_entries, cancelled, [&](std::size_t n) { decided += n; }, bytes.Counter(), descriptors);
    Reader* const readers[] = {&onWorker, &onHelper};
    auto inParallel = [&](std::size_t count, auto work) {
        ShareWork(
            count, [&](int lane, std::size_t k) { work(*readers[lane], k); },
            [this] { return static_cast<bool>(m_cancelled); },
            [&] {
                ReportProgress(decided);
                bytes.Report();
                CancelRequested();
            });
    };

    // With a cache, files whose digest it holds are not read at all, and every digest
    // computed is kept for the next run. Files are looked up by the key step 2 measured
    // rather than measured again; the digests that would make a file a copy are checked
    // against the file as it is once all digests are known (see below). Small files
    // are left out: read many per call, one costs about what a lookup costs, and
    // keeping them all made a first run with the cache nearly twice as slow.
    StepCache stepCache(m_digestCacheFile);
    DigestCache* const cache = stepCache.Get();
    std::vector<bool> unverified;  // whose digest came from the cache for step 2's key
    if (cache)
    {
        unverified.resize(m);
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < m; ++i)
            if (!CopyFinder::HashedWhole(entries[i].size))
                all.push_back(i);
        // Looked up in key order, where neighbours share the table's pages: several
        // times faster than in the order of the folders.
        std::sort(all.begin(), all.end(), [&](std::size_t a, std::size_t b) {
            const auto& ka = entries[a].measured;
            const auto& kb = entries[b].measured;
            return std::tie(ka.device, ka.inode) < std::tie(kb.device, kb.inode);
        });
        std::uint64_t fromCache = 0;
        for (std::size_t i : all)
        {
            if (CancelRequested())
                return;
            if (const auto digest = cache->Lookup(KeyMeasured(entries[i])))
            {
                outcomes[i] = {CopyFinder::Outcome::Kind::Copy, *digest};
                unverified[i] = true;
                ++fromCache;
                ReportProgress(++decided);
            }
        }
        m_digestsFromCache = fromCache;
        // Stored under the key step 2 measured, which is older than the bytes read: a
        // file changed in between has a later change time than that key, so the entry
        // never matches it again.
        for (Reader* reader : readers)
            reader->finder.KeepDigests([cache, &entries](std::size_t i, const Sha256Digest& digest) {
                if (!CopyFinder::HashedWhole(entries[i].size))
                    cache->Store(KeyMeasured(entries[i]), digest);
            });
    }

    // Size groups of larger files (largest first, as step 3 sorted them) are compared
    // in stages; the small files are keyed meanwhile. A group whose digests all came
    // from the cache is not read at all; in the others, files with a digest from the
    // cache are read at their edges only.
    std::vector<std::pair<std::size_t, std::size_t>> largeGroups;
    std::vector<std::size_t> smallFiles;
    std::uint64_t mostRead = 0;
    ForEachRun(
        m, [&](std::size_t a, std::size_t b) { return entries[a].size == entries[b].size; },
        [&](std::size_t begin, std::size_t end) {
            if (std::all_of(outcomes.begin() + begin, outcomes.begin() + end, HasDigest))
                return;
            const std::uint64_t size = entries[begin].size;
            const bool small = CopyFinder::HashedWhole(size);
            if (!small)
                largeGroups.emplace_back(begin, end);
            for (std::size_t i = begin; i < end; ++i)
            {
                const bool known = HasDigest(outcomes[i]);
                mostRead += known ? CopyFinder::MostReadOfKnown(size) : CopyFinder::MostRead(size);
                if (small && !known)
                    smallFiles.push_back(i);
            }
        });
    bytes.ExpectAtMost(mostRead);
    SortByFolder(smallFiles, entries);
    const auto smallChunks = Chunks(smallFiles.size());
    const auto chunkOf = [](const std::vector<std::size_t>& files, std::pair<std::size_t, std::size_t> chunk) {
        return std::vector<std::size_t>(files.begin() + chunk.first, files.begin() + chunk.second);
    };
    inParallel(largeGroups.size() + smallChunks.size(), [&](Reader& reader, std::size_t k) {
        if (k < largeGroups.size())
        {
            const auto [begin, end] = largeGroups[k];
            reader.finder.Process(reader.open, begin, end - begin, entries[begin].size, outcomes.data());
            return;
        }
        k -= largeGroups.size();
        reader.finder.KeyEach(reader.reads, chunkOf(smallFiles, smallChunks[k]), outcomes.data());
    });
    if (CancelRequested())
        return;

    // A small file whose size and key no other file shares is unique; the others are hashed.
    std::vector<std::size_t> keyed;
    for (std::size_t i : smallFiles)
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::Keyed)
            keyed.push_back(i);
    std::sort(keyed.begin(), keyed.end(), [&](std::size_t a, std::size_t b) {
        const auto keyA = outcomes[a].Key(), keyB = outcomes[b].Key();
        return std::tie(entries[a].size, keyA, a) < std::tie(entries[b].size, keyB, b);
    });
    std::vector<std::size_t> toHash;
    ForEachRun(
        keyed.size(),
        [&](std::size_t a, std::size_t b) {
            return entries[keyed[a]].size == entries[keyed[b]].size &&
                   outcomes[keyed[a]].Key() == outcomes[keyed[b]].Key();
        },
        [&](std::size_t begin, std::size_t end) {
            if (end - begin == 1)
            {
                outcomes[keyed[begin]].kind = CopyFinder::Outcome::Kind::Unique;
                ++decided;
            }
            else
            {
                toHash.insert(toHash.end(), keyed.begin() + begin, keyed.begin() + end);
            }
        });
    SortByFolder(toHash, entries);
    std::uint64_t toRead = 0;
    for (std::size_t i : toHash)
        toRead += entries[i].size;
    bytes.ExpectAtMost(toRead);
    const auto hashChunks = Chunks(toHash.size());
    inParallel(hashChunks.size(), [&](Reader& reader, std::size_t k) {
        reader.finder.HashSmall(reader.reads, reader.open, chunkOf(toHash, hashChunks[k]), outcomes.data());
    });
    if (CancelRequested())
        return;

    // A digest from the cache describes the file as step 2 found it, which may be
    // older than its bytes now. Trusting it unchecked would let a file rewritten during
    // the run be called a copy for bytes it no longer holds, and a user may delete it as
    // one. So every file the result would call a copy on the cache's word is measured
    // again, and read when it has changed since step 2. A cached digest that no other
    // file shares leaves its file out of the result: at worst a copy made during the run
    // is missed, as one made just after a file is read would be. Reading a file again
    // can give it a digest shared with other cached ones, hence the loop.
    while (cache)
    {
        std::vector<std::size_t> doubtful = CachedCopies(unverified, outcomes);
        if (doubtful.empty())
            break;
        SortByFolder(doubtful, entries);
        std::vector<char> changed(doubtful.size());
        const auto checkChunks = Chunks(doubtful.size());
        inParallel(checkChunks.size(), [&](Reader& reader, std::size_t k) {
            for (std::size_t j = checkChunks[k].first; j < checkChunks[k].second; ++j)
                changed[j] = !StillAsMeasured(reader.folders, entries[doubtful[j]]);
        });
        if (CancelRequested())
            return;
        std::vector<std::size_t> reread;
        std::uint64_t rereadBytes = 0;
        for (std::size_t j = 0; j < doubtful.size(); ++j)
        {
            const std::size_t i = doubtful[j];
            unverified[i] = false;
            if (!changed[j])
                continue;
            reread.push_back(i);
            rereadBytes += entries[i].size;
            outcomes[i] = {};
        }
        *m_digestsFromCache -= reread.size();
        decided -= reread.size();
        bytes.ExpectAtMost(rereadBytes);
        const auto rereadChunks = Chunks(reread.size());
        inParallel(rereadChunks.size(), [&](Reader& reader, std::size_t k) {
            reader.finder.HashEach(reader.open, chunkOf(reread, rereadChunks[k]), outcomes.data());
        });
        if (CancelRequested())
            return;
    }
    bytes.Finish();

    // Files that could not be read are logged in the order step 2 sorted them
    // (largest first, then by path, descending), whichever thread met them.
    std::map<std::size_t, wxString> why(onWorker.finder.m_failures.begin(), onWorker.finder.m_failures.end());
    why.insert(onHelper.finder.m_failures.begin(), onHelper.finder.m_failures.end());
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < m; ++i)
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable ||
            outcomes[i].kind == CopyFinder::Outcome::Kind::ReadError)
            failed.push_back(i);
    std::sort(failed.begin(), failed.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].size != entries[b].size)
            return entries[a].size > entries[b].size;
        return m_entries.ComparePaths(entries[a], entries[b]) > 0;
    });
    for (std::size_t i : failed)
    {
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable)
            wxLogError("File is not Readable: %s", m_entries.PathText(i));
        else
            wxLogError("Error: %s, File: %s", why[i], m_entries.PathText(i));
        m_skipped.push_back({m_entries.Path(i), why[i]});
    }

    // Every entry stays for step 5, which walks all m of them: the files without a
    // copy are marked with size 0 and sorted to the front, where the walk drops them.
    for (std::size_t i = 0; i < m; ++i)
    {
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::Copy)
            entries[i].digest = outcomes[i].digest;
        else
            entries[i].size = 0;
    }
    const auto copies = std::partition(entries.begin(), entries.end(),
                                       [](const FileEntries::Entry& e) { return e.size == 0; });
    std::sort(copies, entries.end(), [this](const FileEntries::Entry& a, const FileEntries::Entry& b) {
        if (a.digest != b.digest)
            return a.digest < b.digest;
        if (a.size != b.size)
            return a.size < b.size;
        return m_entries.ComparePaths(a, b) < 0;
    });

    BeginStep(Step::CompareHashes, m);
    KeepRepeatedKeys(
        entries,
        [](const FileEntries::Entry& a, const FileEntries::Entry& b) {
            return a.size != 0 && b.size != 0 && a.digest == b.digest;
        },
        [this](std::size_t i) { ReportProgress(i); });
}
