// SPDX-License-Identifier: MIT
#include "engine/run/HashStep.h"

#include <algorithm>
#include <map>
#include <thread>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/model/EqualRuns.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/run/ConfirmCopies.h"
#include "engine/run/ShareWork.h"

namespace
{
using Kind = CopyFinder::Outcome::Kind;

bool IsCopy(const CopyFinder::Outcome& outcome) { return outcome.kind == Kind::Copy; }
} // namespace

HashStep::HashStep(FileEntries& entries, const wxString& digestCacheFile, bool keepKeys, Progress progress,
                   CancelLatch& cancel, RunObserver& receiver, std::vector<SkippedItem>& skipped)
    : m_list(entries), m_entries(entries.Entries()), m_digestCacheFile(digestCacheFile), m_keepKeys(keepKeys),
      m_progress(std::move(progress)), m_cancel(cancel), m_skipped(skipped), m_bytes(receiver)
{
}

void HashStep::Run()
{
    m_progress.beginStep(Step::HashFiles, m_entries.size());
    if (m_entries.empty())
        return;
    m_progress.report(0);
    SetUpReaders();
    m_cache.Open(m_digestCacheFile);
    if (!TakeDigestsFromCache())
        return;
    SortIntoLargeAndSmall();
    if (!CompareLargeFilesAndReadSmallOnes() || !HashSmallFilesThatShareAKey() || !ConfirmTheCopies())
        return;
    LogUnreadFiles();
    DropDigestsThatOccurOnce();
}

void HashStep::SetUpReaders()
{
    m_outcomes.resize(m_entries.size());
    m_fromCache.resize(m_entries.size());
    const auto cancelled = [this] { return CancelRequested(); };
    const std::size_t descriptors = DescriptorsPerThread(2);
    m_onWorker.emplace(
        m_list, cancelled,
        [this](std::size_t n) {
            m_progress.report(m_decided += n);
            m_bytes.Report();
        },
        m_bytes.Counter(), descriptors);
    m_onHelper.emplace(
        m_list, cancelled, [this](std::size_t n) { m_decided += n; }, m_bytes.Counter(), descriptors);
}

void HashStep::ReadInParallel(std::size_t count, const std::function<void(StepReader&, std::size_t)>& work)
{
    StepReader* const readers[] = {&*m_onWorker, &*m_onHelper};
    ShareWork(
        count, [&](int lane, std::size_t k) { work(*readers[lane], k); },
        [this] { return static_cast<bool>(m_cancel); },
        [this] {
            m_progress.report(m_decided);
            m_bytes.Report();
            CancelRequested();
        });
}

bool HashStep::TakeDigestsFromCache()
{
    // With a cache, files whose digest it holds are not read at all, and every digest
    // computed is kept for the next run. Files are looked up by the key step 2 measured
    // rather than measured again; the digests that would make a file a copy are checked
    // against the file as it is once all digests are known (ConfirmCopies). Small files
    // are left out: read many per call, one costs about what a lookup costs, and
    // keeping them all made a first run with the cache nearly twice as slow.
    DigestCache* const cache = m_cache.Get();
    if (!cache)
        return true;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!CopyFinder::HashedWhole(m_entries[i].size))
            all.push_back(i);
    // Looked up in key order, where neighbours share the table's pages: several
    // times faster than in the order of the folders.
    std::sort(all.begin(), all.end(),
              [this](std::size_t a, std::size_t b) { return m_entries[a].measured.id < m_entries[b].measured.id; });
    std::uint64_t found = 0;
    for (std::size_t i : all)
    {
        if (CancelRequested())
            return false;
        if (const auto digest = cache->Lookup(KeyMeasured(m_entries[i])))
        {
            m_outcomes[i] = {Kind::Copy, *digest};
            m_fromCache[i] = true;
            ++found;
            m_progress.report(++m_decided);
        }
    }
    m_digestsFromCache = found;
    // Stored under the key step 2 measured, which is older than the bytes read: a
    // file changed in between has a later change time than that key, so the entry
    // never matches it again.
    for (StepReader* reader : {&*m_onWorker, &*m_onHelper})
        reader->finder.KeepDigests([this, cache](std::size_t i, const Sha256Digest& digest) {
            if (!CopyFinder::HashedWhole(m_entries[i].size))
                cache->Store(KeyMeasured(m_entries[i]), digest);
        });
    return true;
}

void HashStep::SortIntoLargeAndSmall()
{
    // Size groups of larger files (largest first, as step 3 sorted them) are compared
    // in stages; the small files are keyed, the smallest hashed at once. A group whose
    // digests all came from the cache is not read at all; in the others, files with a
    // digest from the cache are read at their edges only.
    std::uint64_t mostRead = 0;
    ForEachRun(
        m_entries.size(), [this](std::size_t a, std::size_t b) { return m_entries[a].size == m_entries[b].size; },
        [&](std::size_t begin, std::size_t end) {
            if (std::all_of(m_outcomes.begin() + begin, m_outcomes.begin() + end, IsCopy))
                return;
            const std::uint64_t size = m_entries[begin].size;
            const bool whole = CopyFinder::HashedWhole(size);
            if (!whole)
                m_largeGroups.emplace_back(begin, end);
            auto& small = CopyFinder::HashedAtFirstRead(size) ? m_tinyFiles : m_smallFiles;
            for (std::size_t i = begin; i < end; ++i)
            {
                const bool known = IsCopy(m_outcomes[i]);
                mostRead += known ? CopyFinder::MostReadOfKnown(size) : CopyFinder::MostRead(size);
                if (whole && !known)
                    small.push_back(i);
            }
        });
    m_bytes.ExpectAtMost(mostRead);
    SortByFolder(m_tinyFiles, m_entries);
    SortByFolder(m_smallFiles, m_entries);
}

bool HashStep::CompareLargeFilesAndReadSmallOnes()
{
    // One share of work for both, so that neither thread waits while the other has a
    // large group left.
    const auto smallChunks = Chunks(m_smallFiles.size());
    const auto tinyChunks = Chunks(m_tinyFiles.size());
    const std::size_t large = m_largeGroups.size();
    const std::size_t keyed = large + smallChunks.size();
    ReadInParallel(keyed + tinyChunks.size(), [&](StepReader& reader, std::size_t k) {
        if (k < large)
        {
            const auto [begin, end] = m_largeGroups[k];
            reader.finder.Process(reader.open, begin, end - begin, m_entries[begin].size, m_outcomes.data());
        }
        else if (k < keyed)
            reader.finder.KeyEach(reader.reads, ChunkOf(m_smallFiles, smallChunks[k - large]), m_outcomes.data());
        else
            reader.finder.HashSmall(reader.reads, ChunkOf(m_tinyFiles, tinyChunks[k - keyed]), m_outcomes.data());
    });
    return !CancelRequested();
}

bool HashStep::HashSmallFilesThatShareAKey()
{
    // A small file whose size and key no other file shares is unique; the others are hashed.
    std::vector<std::size_t> keyed;
    for (std::size_t i : m_smallFiles)
        if (m_outcomes[i].kind == Kind::Keyed)
            keyed.push_back(i);
    const auto sizeAndKey = [this](std::size_t i) { return std::make_pair(m_entries[i].size, m_outcomes[i].Key()); };
    std::sort(keyed.begin(), keyed.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(sizeAndKey(a), a) < std::make_pair(sizeAndKey(b), b);
    });
    std::vector<std::size_t> toHash;
    ForEachRun(
        keyed.size(), [&](std::size_t a, std::size_t b) { return sizeAndKey(keyed[a]) == sizeAndKey(keyed[b]); },
        [&](std::size_t begin, std::size_t end) {
            if (end - begin == 1)
            {
                m_outcomes[keyed[begin]].kind = Kind::Unique;
                ++m_decided;
            }
            else
            {
                toHash.insert(toHash.end(), keyed.begin() + begin, keyed.begin() + end);
            }
        });
    SortByFolder(toHash, m_entries);
    std::uint64_t toRead = 0;
    for (std::size_t i : toHash)
        toRead += m_entries[i].size;
    m_bytes.ExpectAtMost(toRead);
    const auto chunks = Chunks(toHash.size());
    ReadInParallel(chunks.size(), [&](StepReader& reader, std::size_t k) {
        reader.finder.HashSmall(reader.reads, ChunkOf(toHash, chunks[k]), m_outcomes.data());
    });
    return !CancelRequested();
}

bool HashStep::ConfirmTheCopies()
{
    const auto replaced = ConfirmCopies(
        m_entries, m_outcomes, std::move(m_fromCache),
        [this](std::size_t count, const std::function<void(StepReader&, std::size_t)>& work) {
            ReadInParallel(count, work);
        },
        [this] { return CancelRequested(); }, m_bytes, m_decided);
    if (!replaced)
        return false;
    if (m_digestsFromCache)
        *m_digestsFromCache -= *replaced;
    m_bytes.Finish();
    return true;
}

void HashStep::LogUnreadFiles()
{
    // In the order step 2 sorted them (largest first, then by path, descending),
    // whichever thread met them.
    std::map<std::size_t, wxString> why;
    for (const StepReader* reader : {&*m_onWorker, &*m_onHelper})
        for (const CopyFinder::Failure& failure : reader->finder.Failures())
            why.emplace(failure.k, failure.why);
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < m_outcomes.size(); ++i)
        if (m_outcomes[i].kind == Kind::NotReadable || m_outcomes[i].kind == Kind::ReadError ||
            m_outcomes[i].kind == Kind::Changed)
            failed.push_back(i);
    std::sort(failed.begin(), failed.end(), [this](std::size_t a, std::size_t b) {
        if (m_entries[a].size != m_entries[b].size)
            return m_entries[a].size > m_entries[b].size;
        return m_list.ComparePaths(m_entries[a], m_entries[b]) > 0;
    });
    for (std::size_t i : failed)
    {
        const wxString path = m_list.PathText(i, zsFileCommon::NameForm::Visible);
        if (m_outcomes[i].kind == Kind::NotReadable)
            wxLogError("File is not Readable: %s", path);
        else if (m_outcomes[i].kind == Kind::Changed)
            wxLogError("File changed while it was read: %s", path);
        else
            wxLogError("Error: %s, File: %s", why[i], path);
        m_skipped.push_back({m_list.Path(i), why[i]});
    }
}

void HashStep::DropDigestsThatOccurOnce()
{
    // Every entry stays for step 5, which walks all of them: the files without a copy
    // are marked with size 0 and sorted to the front, where the walk drops them.
    // ConfirmCopies measured every copy once more: the key is as it last stood. Only
    // the copies' keys are kept; a digest that occurs once is dropped below.
    if (m_keepKeys)
    {
        const std::vector<std::size_t> copies = WouldBeCopies(m_outcomes);
        std::vector<FileEntries::KeptKey> keys;
        keys.reserve(copies.size());
        for (std::size_t i : copies)
            keys.emplace_back(m_entries[i].nameOffset, m_entries[i].measured);
        m_list.KeepKeys(std::move(keys));
    }
    const std::size_t m = m_entries.size();
    for (std::size_t i = 0; i < m; ++i)
    {
        if (IsCopy(m_outcomes[i]))
            m_entries[i].digest = m_outcomes[i].digest;
        else
            m_entries[i].size = 0;
    }
    const auto copies = std::partition(m_entries.begin(), m_entries.end(),
                                       [](const FileEntries::Entry& e) { return e.size == 0; });
    const auto inOrder = [this](const FileEntries::Entry& a, const FileEntries::Entry& b) {
        if (a.digest != b.digest)
            return a.digest < b.digest;
        if (a.size != b.size)
            return a.size < b.size;
        return m_list.CompareListed(a, b) < 0;
    };
    // Sorted in two halves at once, split by the digests' first bit, where a second core
    // is idle by now: the order is a total one, the same however it is reached.
    if (std::thread::hardware_concurrency() < 2)
    {
        std::sort(copies, m_entries.end(), inOrder);
    }
    else
    {
        const auto upper = std::partition(copies, m_entries.end(),
                                          [](const FileEntries::Entry& e) { return e.digest[0] < 0x80; });
        std::thread helper([&] { std::sort(upper, m_entries.end(), inOrder); });
        std::sort(copies, upper, inOrder);
        helper.join();
    }

    m_progress.beginStep(Step::CompareHashes, m);
    KeepRepeatedKeys(
        m_entries,
        [](const FileEntries::Entry& a, const FileEntries::Entry& b) {
            return a.size != 0 && b.size != 0 && a.digest == b.digest;
        },
        [this](std::size_t i) { m_progress.report(i); });
}
