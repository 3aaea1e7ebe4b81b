// Open handles on the folders of a FileEntries list, so that files are opened and
// measured relative to their folder instead of resolving every full path again
// (path lookup was the largest single cost of a run over many small files).
#pragma once

#include <string>
#include <vector>

#include "engine/FileDescriptor.h"
#include "engine/FileEntries.h"

class FolderHandles
{
public:
    explicit FolderHandles(const FileEntries& entries) : m_entries(entries), m_slots(kSlots) {}

    // A handle on the folder of `entry` (invalid when it cannot be opened), and the
    // entry's name as a C string valid until the next call.
    int Folder(const FileEntries::Entry& entry);
    const char* Name(const FileEntries::Entry& entry);

    // Opens the entry's file as OpenRegularFileAt does.
    OpenFile Open(const FileEntries::Entry& entry);

private:
    static constexpr std::size_t kSlots = 64;  // a few per thread, far below the descriptor limit
    struct Slot
    {
        std::uint32_t folder = 0;
        FileDescriptor handle;
        bool used = false;
    };

    const FileEntries& m_entries;
    std::vector<Slot> m_slots;
    std::size_t m_nextVictim = 0;
    std::string m_name;
};
