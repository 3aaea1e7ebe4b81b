// SPDX-License-Identifier: MIT
// Open handles on the folders of a FileEntries list, so that files are opened and
// measured relative to their folder instead of resolving every full path again
// (path lookup was the largest single cost of a run over many small files). The
// handles are a small cache, reused oldest first; one object serves one thread.
// An open that finds no descriptor left closes the cache's other handles and tries
// again, then waits for one (see DescriptorLimit.h).
//
// Each folder is opened relative to the nearest folder above it whose handle the
// cache holds, without following a link on the way, as the walk opened it: a folder
// replaced by a link since the walk is not entered, and paths longer than PATH_MAX
// still open.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/FileEntries.h"
#include "engine/os/FileDescriptor.h"

class FolderHandles
{
public:
    // Holds `most` handles at a time (at least one), as many as the thread's share of
    // descriptors allows: kMostSlots are enough for the cache to hit nearly always.
    FolderHandles(const FileEntries& entries, std::size_t most)
        : m_entries(entries), m_slots(std::clamp<std::size_t>(most, 1, kMostSlots))
    {
    }
    static constexpr std::size_t kMostSlots = 64;

    // A handle on the folder of `entry`, or -1 with errno saying why it cannot be
    // opened; and the entry's name as a C string valid until the next call.
    int Folder(const FileEntries::Entry& entry) { return Folder(entry.folder); }
    const char* Name(const FileEntries::Entry& entry);

    // As Folder, and the handle stays open, its number not reused, until Release: for
    // a batch of reads that the kernel carries out later. Once every handle is held,
    // another folder cannot be opened (-1, EMFILE) until Release.
    int Hold(const FileEntries::Entry& entry);
    void Release();

    // Measures the entry's path without following a link; false with errno set when
    // it cannot (its folder included).
    bool Stat(const FileEntries::Entry& entry, struct stat& st);

    // Opens the entry's file as OpenFileAt does, as long as step 2 measured it.
    OpenFile Open(const FileEntries::Entry& entry);

private:
    int Folder(std::uint32_t folder);

    struct Slot
    {
        std::uint32_t folder = 0;
        FileDescriptor handle;
        int error = 0;  // why the handle is invalid
        bool used = false;
        bool held = false;
    };
    int Handle(const Slot& slot);
    // Runs `open` (a descriptor or -1); when it fails for want of descriptors, again
    // after closing every handle of the cache but `keep` (the folder it opens in),
    // then while waiting for one.
    template <class Attempt>
    int Freeing(int keep, Attempt open);
    // The next slot that may be given to another folder; none while all are held.
    Slot* Victim();
    // The slot of `folder`, opened if need be; none, with errno set, when no
    // descriptor or no slot is left.
    Slot* SlotOf(std::uint32_t folder);
    // The slot of `folder` if the cache has it.
    Slot* Cached(std::uint32_t folder);
    // The folder opened in one call from the nearest folder above it that the cache
    // holds open; -1 when none is, or the call fails.
    int OpenBelowCachedFolder(std::uint32_t folder);
    bool m_oneCallOpens = true;  // false once the kernel refused openat2

    const FileEntries& m_entries;
    std::vector<Slot> m_slots;
    std::size_t m_nextVictim = 0;
    // The slot asked for last, which is most often asked for again.
    Slot* m_last = nullptr;
    std::string m_name;
};
