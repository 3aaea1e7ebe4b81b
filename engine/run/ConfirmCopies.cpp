// SPDX-License-Identifier: MIT
#include "engine/run/ConfirmCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <tuple>

#include <wx/log.h>

#include "engine/model/EqualRuns.h"

namespace
{
using Outcome = CopyFinder::Outcome;

// Same means the digest still stands, and ReadAgain that the entry has taken its new key and the
// file must be hashed once more. For LeftOut the outcome is already written, so the caller has
// nothing left to do.
enum class Verdict : std::uint8_t { Same, ReadAgain, LeftOut };

bool IsCopy(const Outcome& outcome) { return outcome.kind == Outcome::Kind::Copy; }

// Calls group(begin, end) for each run of equal digests in `files`, sorted by digest.
template <class Group>
void ForEachGroup(const std::vector<std::size_t>& files, const std::vector<Outcome>& outcomes, Group group)
{
    // The begin and end handed to group are positions in the list, not file indices.
    ForEachRun(
        files.size(), [&](std::size_t a, std::size_t b) { return outcomes[files[a]].digest == outcomes[files[b]].digest; },
        group);
}

// Measures file i again and tells what becomes of it; a file left out is decided here.
Verdict Remeasure(StepReader& reader, std::size_t i, FileEntries::Entry& entry, bool readAgainBefore,
                  Outcome* outcomes)
{
    struct stat st;
    if (!reader.folders.Stat(entry, st))
    {
        reader.finder.LeaveOut(i, Outcome::Kind::NotReadable, wxSysErrorMsgStr(errno), outcomes);
        return Verdict::LeftOut;
    }
    const FileKey now = FileKey::FromStat(st);
    const FileKey measured = KeyMeasured(entry);
    // Tested apart from the identity below, since a file system may give a freed inode number to a
    // new object of another type.
    if (!S_ISREG(st.st_mode))
    {
        reader.finder.LeaveOut(i, Outcome::Kind::NotReadable, "Not a regular file", outcomes);
        return Verdict::LeftOut;
    }
    if (now.id != measured.id)
    {
        reader.finder.LeaveOut(i, Outcome::Kind::NotReadable, "Replaced by another file", outcomes);
        return Verdict::LeftOut;
    }
    if (now == measured)
        return Verdict::Same;
    // A changed length gets no second read, so an entry's size stays valid for whatever is read
    // again.
    if (now.size != measured.size || readAgainBefore)
    {
        reader.finder.LeaveOut(i, Outcome::Kind::Changed, "Changed while it was read", outcomes);
        return Verdict::LeftOut;
    }
    // Stored before the new read, so a write during that read shows as a difference when the next
    // round measures the file.
    entry.measured = {now.id, now.mtimeNs, now.ctimeNs};
    return Verdict::ReadAgain;
}

std::uint64_t RandomSeed()
{
    std::random_device device;
    // The first draw is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Draws of 1 and 2 give 0x100000002.
    return (std::uint64_t{device()} << 32) | device();
}

// The files with digests from the cache whose group differs at its sample blocks; in
// the groups that do not, the digests from the cache count as confirmed.
template <class InChunks>
std::vector<std::size_t> DifferAtSampleBlocks(const std::vector<FileEntries::Entry>& entries,
                                              std::vector<Outcome>& outcomes, std::vector<bool>& fromCache,
                                              std::uint64_t seed, HashingBytes& bytes, InChunks inChunks)
{
    const std::vector<std::size_t> copies = WouldBeCopies(outcomes);
    std::vector<std::size_t> sampled;
    // A group with one cached digest is sampled whole, because the files read in this run are what
    // the cached ones are held against.
    ForEachGroup(copies, outcomes, [&](std::size_t begin, std::size_t end) {
        if (std::any_of(copies.begin() + begin, copies.begin() + end, [&](std::size_t i) { return fromCache[i]; }))
            sampled.insert(sampled.end(), copies.begin() + begin, copies.begin() + end);
    });
    // Only this copy is put in folder order for reading; the original list must stay in digest
    // order for the grouping further down.
    std::vector<std::size_t> byFolder = sampled;
    SortByFolder(byFolder, entries);
    std::vector<std::optional<std::uint64_t>> keys(outcomes.size());
    bytes.ExpectAtMost(CopyFinder::MostReadOfSample() * sampled.size());
    inChunks(byFolder, [&](StepReader& reader, std::size_t j) {
        const std::size_t i = byFolder[j];
        const std::uint64_t size = entries[i].size;
        // The offset follows from size and seed alone, so files of one size are sampled at the
        // same place and their keys can be compared.
        keys[i] = reader.finder.EdgesAndSampleKey(reader.open, i, size, CopyFinder::SampleOffset(size, seed),
                                                  outcomes.data());
    });
    std::vector<std::size_t> differ;
    ForEachGroup(sampled, outcomes, [&](std::size_t begin, std::size_t end) {
        std::vector<std::size_t> group;
        for (std::size_t k = begin; k < end; ++k)
            if (keys[sampled[k]])
                group.push_back(sampled[k]);
        // Also true for an empty group, where front() is not reached.
        const bool alike =
            std::all_of(group.begin(), group.end(), [&](std::size_t i) { return *keys[i] == *keys[group.front()]; });
        for (std::size_t i : group)
        {
            // With A and C cached, B read, and keys 7, 9 and 7, both A and C are returned while B
            // keeps its digest. Their marks stay set here because the caller counts by them before
            // clearing them.
            if (fromCache[i] && !alike)
                differ.push_back(i);
            else
                fromCache[i] = false;
        }
    });
    return differ;
}
} // namespace

std::vector<std::size_t> WouldBeCopies(const std::vector<Outcome>& outcomes)
{
    // One list of indices, of its exact size, sorted and then cut down in place: this
    // runs where a run over a million files reaches its peak of memory. A part of each
    // digest beside its index sorted faster, but took twice the memory.
    std::vector<std::size_t> copies;
    copies.reserve(static_cast<std::size_t>(std::count_if(outcomes.begin(), outcomes.end(), IsCopy)));
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (IsCopy(outcomes[i]))
            copies.push_back(i);
    // The index breaks ties, so files of equal digest come out in the same order each time. With
    // digests d2, d1, d2, d3 for files 0 to 3, the sorted list is 1, 0, 2, 3 and the result 0, 2.
    std::sort(copies.begin(), copies.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(outcomes[a].digest, a) < std::tie(outcomes[b].digest, b);
    });
    KeepRepeatedKeys(
        copies, [&](std::size_t a, std::size_t b) { return outcomes[a].digest == outcomes[b].digest; },
        [](std::size_t) {});
    return copies;
}

// Works in rounds: measure the would-be copies not yet confirmed, sample the groups with cached
// digests, hash again what failed either test. A new digest may match a file that was alone until
// then, which is why the groups are formed anew each round.
std::optional<std::size_t> ConfirmCopies(std::vector<FileEntries::Entry>& entries, std::vector<Outcome>& outcomes,
                                         std::vector<bool> fromCache, const InParallel& inParallel,
                                         const std::function<bool()>& cancelled, HashingBytes& bytes,
                                         std::atomic<std::size_t>& decided)
{
    const std::size_t m = outcomes.size();
    std::vector<char> confirmed(m), readAgain(m);
    const std::uint64_t seed = RandomSeed();
    std::size_t replaced = 0;
    const auto inChunks = [&](const std::vector<std::size_t>& files, auto each) {
        const auto chunks = Chunks(files.size());
        inParallel(chunks.size(), [&](StepReader& reader, std::size_t c) {
            for (std::size_t j = chunks[c].first; j < chunks[c].second; ++j)
                each(reader, j);
        });
    };
    std::vector<std::size_t> reread;
    // Happens at most once per file, which is what ends the rounds: the cleared cache mark rules
    // out a second sampling, and readAgain turns another change into LeftOut. Confirmation is
    // withdrawn too, as the new digest needs a fresh measurement after its read.
    const auto readLater = [&](std::size_t i) {
        if (fromCache[i])
            ++replaced;
        fromCache[i] = false;
        confirmed[i] = false;
        readAgain[i] = true;
        outcomes[i] = {};
        --decided;
        reread.push_back(i);
    };

    for (;;)
    {
        std::vector<std::size_t> doubtful;
        for (std::size_t i : WouldBeCopies(outcomes))
            if (!confirmed[i])
                doubtful.push_back(i);
        if (doubtful.empty())
            return replaced;
        SortByFolder(doubtful, entries);
        std::vector<Verdict> verdicts(doubtful.size());
        inChunks(doubtful, [&](StepReader& reader, std::size_t j) {
            const std::size_t i = doubtful[j];
            verdicts[j] = Remeasure(reader, i, entries[i], readAgain[i], outcomes.data());
        });
        // Must come before the verdicts are used: an element no worker reached still holds zero,
        // which is Same.
        if (cancelled())
            return std::nullopt;
        reread.clear();
        for (std::size_t j = 0; j < doubtful.size(); ++j)
        {
            if (verdicts[j] == Verdict::Same)
                confirmed[doubtful[j]] = true;
            else if (verdicts[j] == Verdict::ReadAgain)
                readLater(doubtful[j]);
        }

        if (std::find(fromCache.begin(), fromCache.end(), true) != fromCache.end())
            for (std::size_t i : DifferAtSampleBlocks(entries, outcomes, fromCache, seed, bytes, inChunks))
                readLater(i);
        // Without a new digest no new group can arise, and the files still grouped were all
        // confirmed above.
        if (reread.empty())
            return replaced;
        std::uint64_t rereadBytes = 0;
        for (std::size_t i : reread)
            rereadBytes += entries[i].size;
        bytes.ExpectAtMost(rereadBytes);
        SortByFolder(reread, entries);
        const auto rereadChunks = Chunks(reread.size());
        inParallel(rereadChunks.size(), [&](StepReader& reader, std::size_t c) {
            reader.finder.HashEach(reader.open, ChunkOf(reread, rereadChunks[c]), outcomes.data());
        });
        if (cancelled())
            return std::nullopt;
    }
}
