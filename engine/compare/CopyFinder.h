// SPDX-License-Identifier: MIT
// Within one set of files of the same size, finds the files that have a byte-identical
// copy in the set, and their SHA-256. Small files are read whole once for a fast key
// (many per system call, see WholeReads), and only those whose key another file
// shares are hashed. Larger ones go through stages ordered by increasing I/O cost:
//   1. a block at the start, compared by a fast hash;
//   2. a block at the end;
//   3. a full read of the survivors in lockstep: one SHA-256 pass per distinct content,
//      every further copy compared byte for byte with it (same bytes, same digest).
// A file that turns out unique at any stage is dropped without further reading, so the
// digests reported are exact while most of the hashing of a plain full pass is saved.
// Every read stops one byte past the length measured, and a file found to be longer or
// shorter than that is Changed: its bytes are not the ones the run grouped it by.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "engine/model/FileEntries.h"
#include "engine/read/FileHasher.h"
#include "engine/read/WholeReads.h"

class CopyFinder
{
public:
    struct Outcome
    {
        // Keyed: read and given a fast key (KeyEach), not decided yet. Copy: its full
        // digest is known; the grouping by digest drops it if no other file has it.
        // Changed: its length when read was not the length measured.
        enum class Kind : std::uint8_t { Unique, Keyed, Copy, NotReadable, ReadError, Changed, Cancelled };
        Kind kind = Kind::Unique;
        Sha256Digest digest{};

        // A Keyed file's fast key, kept in the digest's bytes until it is hashed: a
        // run holds one outcome per candidate, so a separate key would cost 8 bytes each.
        std::uint64_t Key() const
        {
            std::uint64_t key;
            std::memcpy(&key, digest.data(), sizeof key);
            return key;
        }
        void SetKey(std::uint64_t key) { std::memcpy(digest.data(), &key, sizeof key); }
    };
    // Opens file k as OpenFileAt does; errno says why when it cannot.
    using Opener = std::function<OpenFile(std::size_t)>;
    // Told each full digest computed, with the file it is of.
    using DigestSink = std::function<void(std::size_t, const Sha256Digest&)>;

    // `cancelled` is polled per block; `progress(n)` is told each time n more files are
    // decided, and with 0 after each block read (a chance to report).
    CopyFinder(std::function<bool()> cancelled, std::function<void(std::size_t)> progress);

    // Hands every full digest computed from now on to `sink`.
    void KeepDigests(DigestSink sink) { m_digestSink = std::move(sink); }
    // Compares at most `files` files in lockstep (each held open meanwhile); more copies
    // than that are hashed one by one.
    void HoldOpenAtMost(std::size_t files) { m_mostOpen = std::clamp<std::size_t>(files, 2, kMostLockstep); }
    static constexpr std::size_t kMostLockstep = 128;

    // Whether files of this size are read whole at once (KeyEach, then HashEach for
    // those whose key is not unique) rather than compared in stages.
    static bool HashedWhole(std::uint64_t size);
    // Whether files of this size are hashed at their first read (HashSmall) instead of
    // keyed: reading one again costs more than hashing it, even when most have no copy.
    static bool HashedAtFirstRead(std::uint64_t size);
    // The most bytes read from one unchanged file of this size: a small file read for
    // its key and again for its digest (the smallest once), a larger one read at both
    // edges and then whole.
    static std::uint64_t MostRead(std::uint64_t size);
    // The same for a file whose digest is known: a larger one is read at its edges.
    static std::uint64_t MostReadOfKnown(std::uint64_t size);

    // Reads each of these files (of a size that is HashedWhole) whole and gives it a
    // fast key of its bytes: files with different keys differ. outcomes[k] becomes
    // Keyed, or a failure.
    void KeyEach(WholeReads& reads, const std::vector<std::size_t>& members, Outcome* outcomes);

    // Decides outcomes[first .. first + count) for the files open(first ..), which all
    // had `size` bytes when measured (a size that is not HashedWhole). Files whose
    // digest is already known (Copy) are compared by their edges only, never read
    // whole: a file that matches one of them there is hashed.
    void Process(const Opener& open, std::size_t first, std::size_t count, std::uint64_t size,
                 Outcome* outcomes);

    // Hashes each of these files; outcomes[k] becomes Copy with its digest, or a failure.
    void HashEach(const Opener& open, const std::vector<std::size_t>& members, Outcome* outcomes);
    // The same for files of a size that is HashedWhole, read through `reads`.
    void HashSmall(WholeReads& reads, const std::vector<std::size_t>& members, Outcome* outcomes);

    // A fast key of file k's first and last blocks and of the block at `sample`
    // (files of `size` bytes, not HashedWhole): copies have equal keys. None when the
    // file is decided here (cannot be read, or is no longer as long as measured).
    std::optional<std::uint64_t> EdgesAndSampleKey(const Opener& open, std::size_t k, std::uint64_t size,
                                                   std::uint64_t sample, Outcome* outcomes);
    // The offset of a block of a file of `size` bytes, spread by `seed`.
    static std::uint64_t SampleOffset(std::uint64_t size, std::uint64_t seed);
    // The most bytes EdgesAndSampleKey reads of one file.
    static std::uint64_t MostReadOfSample();

    // Decides outcome k as `kind` (a failure, or Changed) for this reason.
    void LeaveOut(std::size_t k, Outcome::Kind kind, const wxString& why, Outcome* outcomes);

    // Why a NotReadable, ReadError or Changed outcome happened.
    struct Failure
    {
        std::size_t k;
        wxString why;
    };
    // Every failure decided by this finder, in the order met: the finder logs none.
    const std::vector<Failure>& Failures() const { return m_failures; }

private:
    using Indices = std::vector<std::size_t>;

    // Reads file k's `length` bytes at `offset` into m_block, leaving `file` open on it;
    // the count read, or none when the file is decided (cannot be read) or the run is
    // cancelled.
    std::optional<std::size_t> ReadBlock(const Opener& open, std::size_t k, off_t offset, std::size_t length,
                                         Outcome* outcomes, OpenFile& file);
    // A fast key of file k's `length` bytes at `offset`; none as for ReadBlock.
    std::optional<std::uint64_t> BlockKey(const Opener& open, std::size_t k, off_t offset, std::size_t length,
                                          Outcome* outcomes);
    // Outcome k becomes Copy with this digest.
    void Digested(std::size_t k, const Sha256Digest& digest, Outcome* outcomes);
    // Splits `members` by their `length` bytes at `offset`; unique files and failures
    // are decided here.
    std::vector<Indices> SplitByBlock(const Opener& open, const Indices& members,
                                      off_t offset, std::size_t length, Outcome* outcomes);
    // Reads the members whole, block by block, side by side: a member whose block
    // differs from the others' is split off, and unique as soon as it is alone.
    void CompareInLockstep(const Opener& open, const Indices& members, std::uint64_t size, Outcome* outcomes);
    struct LockstepMember;
    struct LockstepClass;
    // The members open, each with a buffer of `blockSize` bytes; none when too few
    // descriptors were left to hold them all, and they were hashed one by one instead.
    std::optional<std::vector<LockstepMember>> OpenForLockstep(const Opener& open, const Indices& members,
                                                               std::size_t blockSize, Outcome* outcomes);
    // Reads the next block of each member of `c`, and decides the members that turn out
    // unique, changed or whole; the classes of those still alike go to `next`.
    void CompareNextBlock(LockstepClass& c, std::size_t blockSize, std::uint64_t size, Outcome* outcomes,
                          std::vector<LockstepClass>& next);
    // The members that could read `asked` bytes at the class's offset; the others are decided.
    std::vector<LockstepMember*> ReadBlockOfEach(const LockstepClass& c, std::size_t asked, Outcome* outcomes);
    // The members split by the bytes just read, in the order met; the first member of
    // each part stands for it.
    static std::vector<std::vector<LockstepMember*>> SplitByBytesRead(const std::vector<LockstepMember*>& members);
    void Decide(Outcome& outcome, Outcome::Kind kind);
    // File k could not be opened, or could not be read, for this errno.
    void NotOpened(std::size_t k, int error, Outcome* outcomes);
    void NotRead(std::size_t k, int error, Outcome* outcomes);
    void Changed(std::size_t k, Outcome* outcomes);
    // A failure of `read`, or a read of another length than measured, decided; true then.
    bool Failed(const WholeReads::Read& read, Outcome* outcomes);

    std::function<bool()> m_cancelled;
    std::function<void(std::size_t)> m_progress;
    DigestSink m_digestSink;
    std::size_t m_mostOpen = kMostLockstep;
    FileHasher m_hasher;
    std::vector<unsigned char> m_block;
    std::vector<Failure> m_failures;
};
