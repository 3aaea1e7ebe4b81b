// Within one set of files of the same size, finds the files that have a byte-identical
// copy in the set, and their SHA-256. Stages are ordered by increasing I/O cost:
//   1. a block at the start (the whole file when it is small), compared by a fast hash;
//   2. a block at the end;
//   3. a full read of the survivors in lockstep: one SHA-256 pass per distinct content,
//      every further copy compared byte for byte with it (same bytes, same digest).
// A file that turns out unique at any stage is dropped without further reading, so the
// digests reported are exact while most of the hashing of a plain full pass is saved.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "engine/FileEntries.h"
#include "engine/FileHasher.h"

class CopyFinder
{
public:
    struct Outcome
    {
        enum class Kind : std::uint8_t { Unique, Copy, NotReadable, ReadError, Cancelled };
        Kind kind = Kind::Unique;
        Sha256Digest digest{};
    };
    using PathOf = std::function<std::string(std::size_t)>;

    // `cancelled` is polled per block; `progress(n)` is told each time n more files are
    // decided, and with 0 after each block read (a chance to report).
    CopyFinder(std::function<bool()> cancelled, std::function<void(std::size_t)> progress);

    // Decides outcomes[first .. first + count) for the files pathOf(first ..); all of
    // them had `size` bytes when measured.
    void Process(const PathOf& pathOf, std::size_t first, std::size_t count, std::uint64_t size,
                 Outcome* outcomes);

    // Why each ReadError happened, by file index, in the order met.
    std::vector<std::pair<std::size_t, wxString>> m_readErrors;

private:
    using Indices = std::vector<std::size_t>;
    using Paths = PathOf;

    // Splits `members` by the bytes at `offset` (up to `length`, the whole file when the
    // length exceeds its size); unique files and failures are decided here.
    std::vector<Indices> SplitByBlock(const Paths& paths, const Indices& members,
                                      off_t offset, std::size_t length, Outcome* outcomes);
    void HashEach(const Paths& paths, const Indices& members, Outcome* outcomes);
    void CompareInLockstep(const Paths& paths, const Indices& members, Outcome* outcomes);
    void Decide(Outcome& outcome, Outcome::Kind kind);
    void Failed(std::size_t k, Outcome* outcomes);

    std::function<bool()> m_cancelled;
    std::function<void(std::size_t)> m_progress;
    FileHasher m_hasher;
    std::vector<unsigned char> m_block;
};
