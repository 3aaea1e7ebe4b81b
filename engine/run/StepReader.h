// SPDX-License-Identifier: MIT
// What one thread of the hashing step reads with: its own copy finder, folder handles
// and ring; none of them is shared between threads. Of its share of descriptors, a
// quarter goes to folder handles and the rest, but for the ring's own, to the files it
// holds open at once: a batch of small files, or the larger files compared in lockstep.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/compare/CopyFinder.h"
#include "engine/model/FileEntries.h"
#include "engine/model/FileKey.h"
#include "engine/read/FolderHandles.h"
#include "engine/read/WholeReads.h"

struct StepReader
{
    StepReader(const FileEntries& entries, std::function<bool()> cancelled, std::function<void(std::size_t)> progress,
               std::atomic<std::uint64_t>* bytesRead, std::size_t descriptors)
        : folders(entries, descriptors / 4), finder(std::move(cancelled), std::move(progress)),
          open([this, &entries, bytesRead](std::size_t i) {
              OpenFile file = folders.Open(entries[i]);
              file.bytesRead = bytesRead;
              return file;
          }),
          reads([this, &entries, bytesRead](std::size_t i) {
              WholeReads::Place place;
              place.folder = folders.Hold(entries[i]);
              place.error = place.folder < 0 ? errno : 0;
              place.name = folders.Name(entries[i]);
              place.size = entries[i].size;
              place.bytesRead = bytesRead;
              return place;
          },
          [this] { folders.Release(); }, WholeReads::Calls::Batched, FilesAtOnce(descriptors))
    {
        finder.HoldOpenAtMost(FilesAtOnce(descriptors));
    }
    static std::size_t FilesAtOnce(std::size_t descriptors) { return descriptors - descriptors / 4 - 2; }
    StepReader(const StepReader&) = delete;
    StepReader& operator=(const StepReader&) = delete;

    FolderHandles folders;
    CopyFinder finder;
    const CopyFinder::Opener open;
    WholeReads reads;
};

// Runs work(reader, k) for each k below `count`, shared by the step's threads.
using InParallel = std::function<void(std::size_t count, const std::function<void(StepReader&, std::size_t)>& work)>;

// The key of the entry's file as step 2 measured it.
inline FileKey KeyMeasured(const FileEntries::Entry& entry)
{
    const FileEntries::Entry::Measured& m = entry.measured;
    return FileKey{m.id, entry.size, m.mtimeNs, m.ctimeNs};
}

// Chunks of `count` positions, [begin, end): the items the step's threads share.
inline std::vector<std::pair<std::size_t, std::size_t>> Chunks(std::size_t count)
{
    constexpr std::size_t kChunk = 2048;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t begin = 0; begin < count; begin += kChunk)
        chunks.emplace_back(begin, std::min(begin + kChunk, count));
    return chunks;
}

// The files of `files` at the positions of one chunk.
inline std::vector<std::size_t> ChunkOf(const std::vector<std::size_t>& files,
                                        std::pair<std::size_t, std::size_t> chunk)
{
    return std::vector<std::size_t>(files.begin() + chunk.first, files.begin() + chunk.second);
}

// Sorted so that the files of a folder come together and each folder is opened once,
// keeping their order within a folder. Folders are numbered from 0 in the order met,
// so counting them sorts in two passes, where a comparison sort of the indices took
// longer, on one thread while the other waited.
inline void SortByFolder(std::vector<std::size_t>& indices, const std::vector<FileEntries::Entry>& entries)
{
    std::uint32_t last = 0;
    for (std::size_t i : indices)
        last = std::max(last, entries[i].folder);
    std::vector<std::size_t> next(std::size_t{last} + 2);
    for (std::size_t i : indices)
        ++next[entries[i].folder + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<std::size_t> sorted(indices.size());
    for (std::size_t i : indices)
        sorted[next[entries[i].folder]++] = i;
    indices.swap(sorted);
}
