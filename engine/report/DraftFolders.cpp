// SPDX-License-Identifier: MIT
#include "engine/report/DraftFolders.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <vector>

#include "engine/os/FileDescriptor.h"

namespace
{
// The names in the folder open as `folder`, other than . and ..; none when it cannot be listed.
std::optional<std::vector<std::string>> NamesIn(int folder)
{
    // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
    // and the caller's `folder` stays open.
    DIR* dir = fdopendir(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!dir)
        return std::nullopt;
    // A duplicate shares its read position with the original, so an earlier listing through
    // `folder` would otherwise make this one start at its end.
    rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

void RemoveIfStale(int parent, const std::string& name)
{
    const FileDescriptor folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!folder.valid() || fstat(folder.get(), &st) != 0 || st.st_uid != geteuid())
        return;
    // Held by a live writer: its draft is being written.
    if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // Listed under the lock, which lasts until `folder` closes on return; closing the duplicate in
    // NamesIn does not drop it.
    const auto inside = NamesIn(folder.get());
    if (!inside || inside->size() > 1)
        return;
    if (inside->size() == 1)
    {
        const std::string& draft = inside->front();
        if (fstatat(folder.get(), draft.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            unlinkat(folder.get(), draft.c_str(), 0) != 0)
            return;
    }
    // rmdir semantics: a folder that gained an entry since the listing is not empty, so this fails
    // and leaves it.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}
} // namespace

bool IsDraftFolderName(std::string_view name)
{
    // The prefix has 10 characters, so only names of exactly 16 pass.
    if (name.size() != kDraftFolderPrefix.size() + 6 || name.substr(0, kDraftFolderPrefix.size()) != kDraftFolderPrefix)
        return false;
    // isalnum is undefined for negative values, which a plain char above 127 may have.
    for (const char c : name.substr(kDraftFolderPrefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void RemoveStaleDraftFolders(int folder)
{
    const auto names = NamesIn(folder);
    if (!names)
        return;
    for (const std::string& name : *names)
        if (IsDraftFolderName(name))
            RemoveIfStale(folder, name);
}
