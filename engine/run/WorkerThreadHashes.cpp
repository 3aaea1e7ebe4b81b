// WorkerThread, steps 4 and 5: same-size files get their SHA-256; only digests that
// occur twice stay.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <tuple>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/cache/DigestCache.h"
#include "engine/compare/CopyFinder.h"
#include "engine/model/EqualRuns.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/read/WholeReads.h"
#include "engine/run/ConfirmCopies.h"
#include "engine/run/HashingBytes.h"
#include "engine/run/ShareWork.h"
#include "engine/run/StepReader.h"
#include "engine/run/WorkerThread.h"

namespace
{
bool HasDigest(const CopyFinder::Outcome& outcome) { return outcome.kind == CopyFinder::Outcome::Kind::Copy; }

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
    StepReader onWorker(
        m_entries, cancelled,
        [&](std::size_t n) {
            ReportProgress(decided += n);
            bytes.Report();
        },
        bytes.Counter(), descriptors);
    StepReader onHelper(m_entries, cancelled, [&](std::size_t n) { decided += n; }, bytes.Counter(), descriptors);
    StepReader* const readers[] = {&onWorker, &onHelper};
    const InParallel inParallel = [&](std::size_t count, const std::function<void(StepReader&, std::size_t)>& work) {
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
    StepCache stepCache(m_job.digestCacheFile);
    DigestCache* const cache = stepCache.Get();
    std::vector<bool> fromCache(m);  // whose digest came from the cache for step 2's key
    if (cache)
    {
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
        std::uint64_t found = 0;
        for (std::size_t i : all)
        {
            if (CancelRequested())
                return;
            if (const auto digest = cache->Lookup(KeyMeasured(entries[i])))
            {
                outcomes[i] = {CopyFinder::Outcome::Kind::Copy, *digest};
                fromCache[i] = true;
                ++found;
                ReportProgress(++decided);
            }
        }
        m_digestsFromCache = found;
        // Stored under the key step 2 measured, which is older than the bytes read: a
        // file changed in between has a later change time than that key, so the entry
        // never matches it again.
        for (StepReader* reader : readers)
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
    inParallel(largeGroups.size() + smallChunks.size(), [&](StepReader& reader, std::size_t k) {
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
    inParallel(hashChunks.size(), [&](StepReader& reader, std::size_t k) {
        reader.finder.HashSmall(reader.reads, chunkOf(toHash, hashChunks[k]), outcomes.data());
    });
    if (CancelRequested())
        return;

    const auto replaced = ConfirmCopies(entries, outcomes, std::move(fromCache), inParallel, cancelled, bytes, decided);
    if (!replaced)
        return;
    if (cache)
        *m_digestsFromCache -= *replaced;
    bytes.Finish();

    // Files that could not be read are logged in the order step 2 sorted them
    // (largest first, then by path, descending), whichever thread met them.
    std::map<std::size_t, wxString> why(onWorker.finder.m_failures.begin(), onWorker.finder.m_failures.end());
    why.insert(onHelper.finder.m_failures.begin(), onHelper.finder.m_failures.end());
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < m; ++i)
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable ||
            outcomes[i].kind == CopyFinder::Outcome::Kind::ReadError ||
            outcomes[i].kind == CopyFinder::Outcome::Kind::Changed)
            failed.push_back(i);
    std::sort(failed.begin(), failed.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].size != entries[b].size)
            return entries[a].size > entries[b].size;
        return m_entries.ComparePaths(entries[a], entries[b]) > 0;
    });
    for (std::size_t i : failed)
    {
        const wxString path = m_entries.PathText(i, zsFileCommon::NameForm::Visible);
        if (outcomes[i].kind == CopyFinder::Outcome::Kind::NotReadable)
            wxLogError("File is not Readable: %s", path);
        else if (outcomes[i].kind == CopyFinder::Outcome::Kind::Changed)
            wxLogError("File changed while it was read: %s", path);
        else
            wxLogError("Error: %s, File: %s", why[i], path);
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
