// SPDX-License-Identifier: MIT
#include "engine/model/ResultGroups.h"

#include <map>
#include <string_view>
#include <utility>

#include "engine/model/BytePath.h"

ResultGroups GroupsOf(const FileEntries& entries)
{
    ResultGroups groups;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const FileEntries::Entry& entry = entries[i];
        if (entries.StartsGroup(i))
            groups.push_back({{}, entry.digest});
        const FileEntries::Entry::Measured key = entries.KeyOf(entry);
        groups.back().files.push_back({entries.Path(i), entries.IsReference(entry),
                                       FileKey{key.id, entry.size, key.mtimeNs, key.ctimeNs},
                                       entries.OtherNamesOf(entry), entries.SharedBytesOf(entry)});
    }
    return groups;
}

FileEntries EntriesOf(const ResultGroups& groups)
{
    FileEntries entries;
    // One folder per path and role: a run marks references folder by folder, and the
    // same path may stand in a reference walk and in another one.
    std::map<std::pair<std::string_view, bool>, std::uint32_t> folders;
    const auto add = [&](std::string_view path, bool reference) -> FileEntries::Entry& {
        const std::string_view parent = BytePath::Parent(path);
        const auto [known, added] = folders.try_emplace({parent, reference}, entries.FolderCount());
        if (added)
        {
            entries.AddFolder(parent);
            if (reference)
                entries.MarkReferencesFrom(known->second);
        }
        entries.AddFile(known->second, BytePath::Name(path));
        return entries.Entries().back();
    };
    std::vector<FileEntries::KeptKey> keys;
    std::vector<FileEntries::OtherName> otherNames;
    std::vector<FileEntries::SharedBytes> shared;
    for (const ReportedGroup& group : groups)
        for (const ReportedFile& file : group.files)
        {
            FileEntries::Entry& entry = add(file.path, file.reference);
            entry.size = file.key.size;
            entry.digest = group.digest;
            const std::uint64_t kept = entry.nameOffset;
            keys.emplace_back(kept, FileEntries::Entry::Measured{file.key.id, file.key.mtimeNs, file.key.ctimeNs});
            if (file.sharedBytes > 0)
                shared.emplace_back(kept, file.sharedBytes);
            // A name is added as a file for its place in the name arena, then taken
            // off the list: it is no entry of its own.
            for (const std::string& name : file.otherNames)
            {
                otherNames.emplace_back(kept, add(name, file.reference));
                entries.Entries().pop_back();
            }
        }
    entries.KeepKeys(std::move(keys));
    entries.KeepOtherNames(std::move(otherNames));
    entries.KeepSharedBytes(std::move(shared));
    return entries;
}
