// SPDX-License-Identifier: MIT
#include "engine/compare/CopyFinder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include <wx/log.h>
#include <xxhash.h>

#include "engine/model/EqualRuns.h"
#include "engine/os/FileDescriptor.h"

namespace
{
// Files up to this size are read whole at once: one open and one read cost less than
// opening them again after a first comparison.
constexpr std::size_t kSmallFile = WholeReads::kMostBytes;
// The start and end blocks of larger files.
constexpr std::size_t kEdgeBlock = 4096;
// Up to this size a file is hashed when first read. Over a copy of a system's /usr
// trees, 60% of the files of up to 4 KiB that share their size have a copy, and each
// one's second read (open, read and close in the kernel) took longer than hashing
// every file of that size at the first.
constexpr std::size_t kHashedAtFirstRead = 4096;
// Memory for the lockstep buffers of one set of candidates.
constexpr std::size_t kLockstepMemory = 2 << 20;

// Per member; one more byte than the file so that its end is seen in the same read.
std::size_t LockstepBlock(std::size_t members, std::uint64_t size)
{
    const std::size_t block = std::clamp<std::size_t>(kLockstepMemory / members, 64 << 10, 1 << 20);
    return static_cast<std::size_t>(std::min<std::uint64_t>(block, size + 1));
}

// Tells apart small files of one size before any is hashed: a key shared by chance
// costs only a digest. XXH3 takes a third of the time of the standard library's hash
// over the same bytes, which mattered when every small file is keyed.
std::uint64_t FastKey(const unsigned char* bytes, std::size_t length) { return XXH3_64bits(bytes, length); }
} // namespace

CopyFinder::CopyFinder(std::function<bool()> cancelled, std::function<void(std::size_t)> progress)
    : m_cancelled(cancelled), m_progress(std::move(progress)), m_hasher(cancelled), m_block(kEdgeBlock)
{
}

void CopyFinder::Decide(Outcome& outcome, Outcome::Kind kind)
{
    // A file whose digest was known before it was compared has been counted already.
    const bool counted = outcome.kind == Outcome::Kind::Copy;
    outcome.kind = kind;
    if (!counted)
        m_progress(1);
}

bool CopyFinder::HashedWhole(std::uint64_t size) { return size <= kSmallFile; }

bool CopyFinder::HashedAtFirstRead(std::uint64_t size) { return size <= kHashedAtFirstRead; }

std::uint64_t CopyFinder::MostRead(std::uint64_t size)
{
    if (HashedAtFirstRead(size))
        return size;
    return HashedWhole(size) ? 2 * size : size + 2 * kEdgeBlock;
}

std::uint64_t CopyFinder::MostReadOfKnown(std::uint64_t size) { return HashedWhole(size) ? 0 : 2 * kEdgeBlock; }

std::uint64_t CopyFinder::MostReadOfSample() { return 3 * kEdgeBlock; }

void CopyFinder::LeaveOut(std::size_t k, Outcome::Kind kind, const wxString& why, Outcome* outcomes)
{
    m_failures.push_back({k, why});
    Decide(outcomes[k], kind);
}

void CopyFinder::NotOpened(std::size_t k, int error, Outcome* outcomes)
{
    // A file that found no descriptor left is not unreadable: the run says why.
    if (OutOfHandles(error))
        NotRead(k, error, outcomes);
    else
        LeaveOut(k, Outcome::Kind::NotReadable, wxSysErrorMsgStr(error), outcomes);
}

void CopyFinder::NotRead(std::size_t k, int error, Outcome* outcomes)
{
    // Files are opened without being measured again; one that is no longer a regular
    // file is told by its read.
    if (NotRegular(error))
        LeaveOut(k, Outcome::Kind::NotReadable, "Not a regular file", outcomes);
    else
        LeaveOut(k, Outcome::Kind::ReadError, wxSysErrorMsgStr(error), outcomes);
}

void CopyFinder::Changed(std::size_t k, Outcome* outcomes)
{
    LeaveOut(k, Outcome::Kind::Changed, "Changed while it was read", outcomes);
}

bool CopyFinder::Failed(const WholeReads::Read& read, Outcome* outcomes)
{
    if (read.openError != 0)
        NotOpened(read.k, read.openError, outcomes);
    else if (read.readError != 0)
        NotRead(read.k, read.readError, outcomes);
    else if (!read.asMeasured)
        Changed(read.k, outcomes);
    else
        return false;
    return true;
}

std::optional<std::size_t> CopyFinder::ReadBlock(const Opener& open, std::size_t k, off_t offset,
                                                 std::size_t length, Outcome* outcomes, OpenFile& file)
{
    if (m_cancelled())
    {
        outcomes[k].kind = Outcome::Kind::Cancelled;
        return std::nullopt;
    }
    file = open(k);
    if (!file.fd.valid())
    {
        NotOpened(k, errno, outcomes);
        return std::nullopt;
    }
    const long n = ReadFully(file, m_block.data(), length, offset);
    if (n < 0)
    {
        NotRead(k, errno, outcomes);
        return std::nullopt;
    }
    return static_cast<std::size_t>(n);
}

std::optional<std::uint64_t> CopyFinder::BlockKey(const Opener& open, std::size_t k, off_t offset,
                                                  std::size_t length, Outcome* outcomes)
{
    OpenFile file;
    const auto n = ReadBlock(open, k, offset, length, outcomes, file);
    if (!n)
        return std::nullopt;
    // Blocks lie within the length measured: a short one means the file shrank.
    if (*n < length)
    {
        Changed(k, outcomes);
        return std::nullopt;
    }
    return FastKey(m_block.data(), *n);
}

void CopyFinder::Digested(std::size_t k, const Sha256Digest& digest, Outcome* outcomes)
{
    outcomes[k].digest = digest;
    Decide(outcomes[k], Outcome::Kind::Copy);
    if (m_digestSink)
        m_digestSink(k, digest);
}

void CopyFinder::KeyEach(WholeReads& reads, const std::vector<std::size_t>& members, Outcome* outcomes)
{
    reads.ForEach(members, m_cancelled, [&](const WholeReads::Read& read) {
        if (Failed(read, outcomes))
            return;
        outcomes[read.k].SetKey(FastKey(read.bytes, read.length));
        outcomes[read.k].kind = Outcome::Kind::Keyed;
    });
}

void CopyFinder::HashSmall(WholeReads& reads, const std::vector<std::size_t>& members, Outcome* outcomes)
{
    reads.ForEach(members, m_cancelled, [&](const WholeReads::Read& read) {
        if (Failed(read, outcomes))
            return;
        Sha256Digest digest;
        CryptoPP::SHA256().CalculateDigest(digest.data(), read.bytes, read.length);
        Digested(read.k, digest, outcomes);
    });
}

std::uint64_t CopyFinder::SampleOffset(std::uint64_t size, std::uint64_t seed)
{
    // splitmix64 of the seed and the size, so that each size group gets a block of its own.
    std::uint64_t z = seed + size * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z % (size - kEdgeBlock + 1);
}

std::optional<std::uint64_t> CopyFinder::EdgesAndSampleKey(const Opener& open, std::size_t k, std::uint64_t size,
                                                           std::uint64_t sample, Outcome* outcomes)
{
    if (m_cancelled())
        return std::nullopt;
    const OpenFile file = open(k);
    if (!file.fd.valid())
    {
        NotOpened(k, errno, outcomes);
        return std::nullopt;
    }
    std::uint64_t key = 0;
    for (const std::uint64_t offset : {std::uint64_t{0}, size - kEdgeBlock, sample})
    {
        const long n = ReadFully(file, m_block.data(), kEdgeBlock, static_cast<off_t>(offset));
        if (n < 0)
        {
            NotRead(k, errno, outcomes);
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) < kEdgeBlock)
        {
            Changed(k, outcomes);
            return std::nullopt;
        }
        key = key * 31 + FastKey(m_block.data(), kEdgeBlock);
    }
    return key;
}

void CopyFinder::Process(const Opener& open, std::size_t first, std::size_t count, std::uint64_t size,
                         Outcome* outcomes)
{
    Indices all(count);
    for (std::size_t k = 0; k < count; ++k)
        all[k] = first + k;
    const auto known = [outcomes](std::size_t k) { return outcomes[k].kind == Outcome::Kind::Copy; };
    for (const Indices& headMatch : SplitByBlock(open, all, 0, kEdgeBlock, outcomes))
        for (const Indices& candidates :
             SplitByBlock(open, headMatch, static_cast<off_t>(size - kEdgeBlock), kEdgeBlock, outcomes))
        {
            // A file whose digest is known may be a copy of any file that still matches
            // it; those are hashed, as comparing them with it would read it too.
            Indices unknown;
            std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(unknown),
                         [&](std::size_t k) { return !known(k); });
            if (unknown.size() < candidates.size() || unknown.size() > m_mostOpen)
                HashEach(open, unknown, outcomes);
            else
                CompareInLockstep(open, unknown, size, outcomes);
        }
}

std::vector<CopyFinder::Indices> CopyFinder::SplitByBlock(const Opener& open,
                                                          const Indices& members, off_t offset, std::size_t length,
                                                          Outcome* outcomes)
{
    // A fast hash of the block is enough to tell files apart here: files that collide
    // are told apart later by their full contents.
    std::vector<std::pair<std::size_t, std::size_t>> keyed;  // (hash, file)
    keyed.reserve(members.size());
    for (std::size_t k : members)
        if (const auto key = BlockKey(open, k, offset, length, outcomes))
            keyed.emplace_back(*key, k);
    std::sort(keyed.begin(), keyed.end());

    std::vector<Indices> survivors;
    ForEachRun(
        keyed.size(), [&keyed](std::size_t a, std::size_t b) { return keyed[a].first == keyed[b].first; },
        [&](std::size_t begin, std::size_t end) {
            if (end - begin == 1)
            {
                Decide(outcomes[keyed[begin].second], Outcome::Kind::Unique);
                return;
            }
            Indices part;
            for (std::size_t j = begin; j < end; ++j)
                part.push_back(keyed[j].second);
            survivors.push_back(std::move(part));
        });
    // Keep the order of the files, so that the work (and any message) is the same run to run.
    std::sort(survivors.begin(), survivors.end());
    return survivors;
}

void CopyFinder::HashEach(const Opener& open, const Indices& members, Outcome* outcomes)
{
    for (std::size_t k : members)
    {
        const OpenFile file = open(k);
        if (!file.fd.valid())
        {
            NotOpened(k, errno, outcomes);
            continue;
        }
        int error = 0;
        switch (m_hasher.Hash(file, outcomes[k].digest, error))
        {
        case FileHasher::Result::Ok: Digested(k, outcomes[k].digest, outcomes); break;
        case FileHasher::Result::ReadError: NotRead(k, error, outcomes); break;
        case FileHasher::Result::Changed: Changed(k, outcomes); break;
        case FileHasher::Result::Cancelled: outcomes[k].kind = Outcome::Kind::Cancelled; break;
        }
    }
}

// A member of the lockstep comparison: a file held open, and its block just read.
struct CopyFinder::LockstepMember
{
    std::size_t index;
    OpenFile file;
    std::unique_ptr<unsigned char[]> buffer;
    long length = 0;
};

// A set of members whose first `offset` bytes have been equal, with the digest state of
// those bytes (fed once, from the first member).
struct CopyFinder::LockstepClass
{
    std::vector<LockstepMember*> members;
    CryptoPP::SHA256 sha;
    std::uint64_t offset = 0;
};

void CopyFinder::CompareInLockstep(const Opener& open, const Indices& members, std::uint64_t size,
                                   Outcome* outcomes)
{
    const std::size_t blockSize = LockstepBlock(members.size(), size);
    std::optional<std::vector<LockstepMember>> opened = OpenForLockstep(open, members, blockSize, outcomes);
    if (!opened)
        return;
    std::vector<LockstepClass> classes(1);
    for (LockstepMember& m : *opened)
        classes.front().members.push_back(&m);

    while (!classes.empty())
    {
        if (m_cancelled())
        {
            for (const LockstepClass& c : classes)
                for (const LockstepMember* m : c.members)
                    outcomes[m->index].kind = Outcome::Kind::Cancelled;
            return;
        }
        std::vector<LockstepClass> next;
        for (LockstepClass& c : classes)
            CompareNextBlock(c, blockSize, size, outcomes, next);
        classes = std::move(next);
        m_progress(0);
    }
}

std::optional<std::vector<CopyFinder::LockstepMember>> CopyFinder::OpenForLockstep(const Opener& open,
                                                                                   const Indices& members,
                                                                                   std::size_t blockSize,
                                                                                   Outcome* outcomes)
{
    std::vector<LockstepMember> opened;
    opened.reserve(members.size());
    for (auto k = members.begin(); k != members.end(); ++k)
    {
        OpenFile file = open(*k);
        if (!file.fd.valid() && OutOfHandles(errno))
        {
            // Too few descriptors to hold them all: the files are closed and hashed one by one.
            Indices rest;
            for (const LockstepMember& m : opened)
                rest.push_back(m.index);
            rest.insert(rest.end(), k, members.end());
            opened.clear();
            HashEach(open, rest, outcomes);
            return std::nullopt;
        }
        if (!file.fd.valid())
        {
            NotOpened(*k, errno, outcomes);
            continue;
        }
        posix_fadvise(file.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        opened.push_back(
            LockstepMember{*k, std::move(file), std::unique_ptr<unsigned char[]>(new unsigned char[blockSize])});
    }
    return opened;
}

void CopyFinder::CompareNextBlock(LockstepClass& c, std::size_t blockSize, std::uint64_t size, Outcome* outcomes,
                                  std::vector<LockstepClass>& next)
{
    // Up to one byte past the length measured: a file that goes on is not read further.
    const std::uint64_t bound = size + 1;
    const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, bound - c.offset));
    std::vector<std::vector<LockstepMember*>> parts = SplitByBytesRead(ReadBlockOfEach(c, asked, outcomes));
    for (auto& part : parts)
    {
        const std::size_t length = static_cast<std::size_t>(part.front()->length);
        const std::uint64_t end = c.offset + length;
        // A read shorter than asked met the end of the file.
        const bool ended = length < asked;
        if ((ended && end != size) || end == bound)
        {
            for (const LockstepMember* m : part)
                Changed(m->index, outcomes);
            continue;
        }
        if (part.size() == 1)
        {
            Decide(outcomes[part.front()->index], Outcome::Kind::Unique);
            continue;
        }
        LockstepClass split{std::move(part), parts.size() == 1 ? std::move(c.sha) : c.sha, end};
        split.sha.Update(split.members.front()->buffer.get(), length);
        if (!ended)
        {
            next.push_back(std::move(split));
            continue;
        }
        Sha256Digest digest;
        split.sha.Final(digest.data());
        for (const LockstepMember* m : split.members)
            Digested(m->index, digest, outcomes);
    }
}

std::vector<CopyFinder::LockstepMember*> CopyFinder::ReadBlockOfEach(const LockstepClass& c, std::size_t asked,
                                                                     Outcome* outcomes)
{
    std::vector<LockstepMember*> readable;
    for (LockstepMember* m : c.members)
    {
        m->length = ReadFully(m->file, m->buffer.get(), asked, static_cast<off_t>(c.offset));
        if (m->length < 0)
            NotRead(m->index, errno, outcomes);
        else
            readable.push_back(m);
    }
    return readable;
}

std::vector<std::vector<CopyFinder::LockstepMember*>> CopyFinder::SplitByBytesRead(
    const std::vector<LockstepMember*>& members)
{
    std::vector<std::vector<LockstepMember*>> parts;
    for (LockstepMember* m : members)
    {
        auto same = std::find_if(parts.begin(), parts.end(), [m](const std::vector<LockstepMember*>& part) {
            const LockstepMember* first = part.front();
            return first->length == m->length &&
                   std::memcmp(first->buffer.get(), m->buffer.get(), static_cast<std::size_t>(m->length)) == 0;
        });
        if (same == parts.end())
            parts.push_back({m});
        else
            same->push_back(m);
    }
    return parts;
}
