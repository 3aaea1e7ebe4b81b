// SPDX-License-Identifier: MIT
#include "engine/read/FolderHandles.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "engine/os/DescriptorLimit.h"

int FolderHandles::Handle(const Slot& slot)
{
    if (!slot.handle.valid())
        errno = slot.error;
    return slot.handle.get();
}

template <class Attempt>
int FolderHandles::Freeing(int keep, Attempt open)
{
    const int fd = open();
    if (fd >= 0 || !OutOfHandles(errno))
        return fd;
    for (Slot& slot : m_slots)
        if (slot.handle.get() != keep && !slot.held)
            slot = Slot{};
    return OpenWaiting(open);
}

FolderHandles::Slot* FolderHandles::Victim()
{
    for (std::size_t k = 0; k < m_slots.size(); ++k)
    {
        Slot& slot = m_slots[(m_nextVictim + k) % m_slots.size()];
        if (!slot.held)
            return &slot;
    }
    return nullptr;
}

int FolderHandles::OpenBelowCachedFolder(std::uint32_t folder)
{
    // The cache lets go of its oldest handles first, so a new folder's parent is often
    // gone while a folder further up is still held: one call opens the folder from
    // there, never following a link on the way, where opening each folder in between
    // would cost a call and a handle each. On any failure the folders in between are
    // opened one by one, which tells the reason.
    if (!m_oneCallOpens)
        return -1;
    std::uint32_t above = m_entries.Parent(folder);
    const Slot* cached = nullptr;
    while (above != FileEntries::kNoParent && !(cached = Cached(above)))
        above = m_entries.Parent(above);
    if (!cached || !cached->handle.valid())
        return -1;
    const std::string relative(m_entries.FolderPathBelow(folder, above));
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int fd = static_cast<int>(syscall(SYS_openat2, cached->handle.get(), relative.c_str(), &how, sizeof how));
    // An older kernel, or a sandbox's filter, refuses the call itself.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        m_oneCallOpens = false;
    return fd;
}

FolderHandles::Slot* FolderHandles::Cached(std::uint32_t folder)
{
    for (Slot& slot : m_slots)
        if (slot.used && slot.folder == folder)
            return &slot;
    return nullptr;
}

FolderHandles::Slot* FolderHandles::SlotOf(std::uint32_t folder)
{
    // Files are mostly asked for folder by folder (walk order, or sorted by folder), so
    // a small cache hits nearly always, and most often on the folder asked for last.
    if (m_last && m_last->used && m_last->folder == folder)
        return m_last;
    if (Slot* slot = Cached(folder))
        return m_last = slot;
    // Opening the folders above takes only slots that are not held, and leaves them
    // so: a slot free now is still free for this folder after them.
    if (!Victim())
    {
        errno = EMFILE;
        return nullptr;
    }

    // The start folder is opened by its path, following a link as the walk did.
    const std::uint32_t parent = m_entries.Parent(folder);
    int fd = OpenBelowCachedFolder(folder);
    if (fd < 0 && parent == FileEntries::kNoParent)
    {
        const std::string path(m_entries.FolderPath(folder));
        fd = Freeing(-1, [&] { return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    }
    else if (fd < 0)
    {
        const int above = Folder(parent);
        if (above >= 0)
        {
            const std::string name(m_entries.FolderName(folder));
            fd = Freeing(above, [&] { return openat(above, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
        }
    }
    const int error = errno;
    // A lack of descriptors says nothing about the folder: it is asked for again.
    if (fd < 0 && OutOfHandles(error))
        return nullptr;

    Slot& slot = *Victim();
    m_nextVictim = static_cast<std::size_t>(&slot - m_slots.data() + 1) % m_slots.size();
    slot.folder = folder;
    slot.used = true;
    slot.handle = FileDescriptor(fd);
    slot.error = fd >= 0 ? 0 : error;
    return m_last = &slot;
}

int FolderHandles::Folder(std::uint32_t folder)
{
    const Slot* slot = SlotOf(folder);
    return slot ? Handle(*slot) : -1;
}

int FolderHandles::Hold(const FileEntries::Entry& entry)
{
    Slot* slot = SlotOf(entry.folder);
    if (!slot)
        return -1;
    slot->held = slot->handle.valid();
    return Handle(*slot);
}

void FolderHandles::Release()
{
    for (Slot& slot : m_slots)
        slot.held = false;
}

const char* FolderHandles::Name(const FileEntries::Entry& entry)
{
    m_name.assign(m_entries.NameBytes(entry));
    return m_name.c_str();
}

bool FolderHandles::Stat(const FileEntries::Entry& entry, struct stat& st)
{
    const int folder = Folder(entry);
    return folder >= 0 && fstatat(folder, Name(entry), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

OpenFile FolderHandles::Open(const FileEntries::Entry& entry)
{
    const int folder = Folder(entry);
    if (folder < 0)
        return OpenFile{};
    const char* name = Name(entry);
    return OpenFile{FileDescriptor(Freeing(folder, [&] { return OpenToRead(folder, name); })), entry.size};
}
