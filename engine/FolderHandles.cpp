#include "engine/FolderHandles.h"

int FolderHandles::Folder(const FileEntries::Entry& entry)
{
    // Files of a folder come together in the list, so a small cache hits nearly always,
    // and most often on the folder asked for last.
    const Slot& last = m_slots[(m_nextVictim + m_slots.size() - 1) % m_slots.size()];
    if (last.used && last.folder == entry.folder)
        return last.handle.get();
    for (const Slot& slot : m_slots)
        if (slot.used && slot.folder == entry.folder)
            return slot.handle.get();
    Slot& slot = m_slots[m_nextVictim];
    m_nextVictim = (m_nextVictim + 1) % m_slots.size();
    slot.folder = entry.folder;
    slot.used = true;
    slot.handle = FileDescriptor(
        open(std::string(m_entries.FolderBytes(entry)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return slot.handle.get();
}

const char* FolderHandles::Name(const FileEntries::Entry& entry)
{
    m_name.assign(m_entries.NameBytes(entry));
    return m_name.c_str();
}

OpenFile FolderHandles::Open(const FileEntries::Entry& entry)
{
    const int folder = Folder(entry);
    if (folder < 0)
        return OpenFile{};
    return OpenRegularFileAt(folder, Name(entry));
}
