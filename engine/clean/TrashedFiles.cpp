// SPDX-License-Identifier: MIT
#include "engine/clean/TrashedFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/clean/Trash.h"
#include "engine/clean/TrashInfo.h"
#include "engine/model/BytePath.h"
#include "engine/os/TrashLayout.h"

namespace
{
// The deepest of the absolute folder `path` and the folders above it that is there,
// opened name by name from the root without following a link, and its path: the folder
// a file was in, or, gone, the nearest one left above it.
FileDescriptor DeepestFolderOf(const std::string& path, std::string& folder)
{
    // The path and the open folder advance together, so they name the same folder wherever the
    // walk stops.
    folder = "/";
    // O_PATH needs no read permission on the folder, and such a descriptor is enough for openat
    // and fstat.
    FileDescriptor at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string_view name : BytePath::Names(path))
    {
        FileDescriptor next(openat(at.get(), std::string(name).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Any failure ends the walk, a link or a refused folder as much as a missing one. With
        // /home/a/gone/x and no "gone", the result is /home/a.
        if (!next.valid())
            break;
        at = std::move(next);
        folder = BytePath::Join(folder, name);
    }
    return at;
}

// Adds the entries the open info/ folder `info` holds information files of.
void ListEntries(int info, std::unordered_map<std::string, std::vector<std::string>>& byName)
{
    // Opening "." gives the listing a descriptor and read position of its own. closedir closes
    // that one, while `info` stays open for reading the information files later.
    DIR* listing = fdopendir(openat(info, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    const std::string_view suffix = TrashLayout::kInfoSuffix;
    while (const dirent* item = readdir(listing))
    {
        const std::string_view name = item->d_name;
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
            continue;
        const std::string entry(name.substr(0, name.size() - suffix.size()));
        byName[entry].push_back(entry);
        // "photo.2": the second file named photo, or a file named so.
        const std::size_t dot = entry.rfind('.');
        // "photo.2" is listed under both "photo.2" and "photo", but "photo.jpg" and ".2" only
        // under their full names.
        if (dot != std::string::npos && dot > 0 && dot + 1 < entry.size() &&
            entry.find_first_not_of("0123456789", dot + 1) == std::string::npos)
            byName[entry.substr(0, dot)].push_back(entry);
    }
    closedir(listing);
    // readdir promises no order; sorting makes Find choose the same entry each time. The order is
    // by bytes, so "photo.10" comes before "photo.2".
    for (auto& [name, entries] : byName)
        std::sort(entries.begin(), entries.end());
}
} // namespace

const std::pair<const std::string, TrashedFiles::Entries>* TrashedFiles::TrashOf(const std::string& folder,
                                                                                   std::uint64_t device)
{
    // The null pointer goes in first, so each early return below leaves "no trash" remembered and
    // the folder is not looked up again.
    auto [known, added] = m_trashOf.try_emplace(std::to_string(device) + ":" + folder, nullptr);
    if (!added)
        return known->second;
    std::string deepest;
    const FileDescriptor at = DeepestFolderOf(folder, deepest);
    struct stat st;
    TrashFolder trash;
    // The nearest folder left may be on another device, for instance when the file system is no
    // longer mounted; its trash would be the wrong one. Nothing is made here, and a trash with a
    // folder missing counts as none.
    if (!at.valid() || fstat(at.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device ||
        FindTrash(at.get(), deepest, st.st_dev, false, trash) || !trash.toBeMade.empty())
        return nullptr;
    // Many folders can lead to one trash. Only the first lists it and hands over its descriptors;
    // for later ones the newly opened descriptors close with `trash`.
    auto [entries, first] = m_trashes.try_emplace(trash.folder);
    if (first)
    {
        ListEntries(trash.info.get(), entries->second.byName);
        entries->second.files = std::move(trash.files);
        entries->second.info = std::move(trash.info);
    }
    // Pointers to elements of an unordered_map survive rehashing, so this one stays good as more
    // trashes are added, as long as none is erased.
    return known->second = &*entries;
}

std::optional<TrashedAs> TrashedFiles::Find(const std::string& path, const FileKey& key)
{
    const auto* trash = TrashOf(std::string(BytePath::Parent(path)), key.id.device);
    if (!trash)
        return std::nullopt;
    const auto& [folder, entries] = *trash;
    const auto named = entries.byName.find(std::string(BytePath::Name(path)));
    if (named == entries.byName.end())
        return std::nullopt;
    std::optional<TrashedAs> found;
    for (const std::string& entry : named->second)
    {
        struct stat infoSt, fileSt;
        const std::optional<TrashInfo> info = ReadTrashInfo(entries.info.get(), entry, infoSt);
        if (!info || !NamesPath(*info, folder, path))
            continue;
        // An information file without a file id never equals the key, so another program's entry
        // can match only through the file itself.
        const bool infoSays = info->moved == key.id;
        const bool fileSays = fstatat(entries.files.get(), entry.c_str(), &fileSt, AT_SYMLINK_NOFOLLOW) == 0 &&
                              FileKey::FromStat(fileSt).id == key.id;
        if (infoSays && fileSays)
            return TrashedAs{path, folder, entry, key};
        // Keeps the first partial match but goes on looking: if only the information file of
        // "photo" fits while both parts of "photo.2" do, "photo.2" is returned.
        if ((infoSays || fileSays) && !found)
            found = TrashedAs{path, folder, entry, key};
    }
    return found;
}
