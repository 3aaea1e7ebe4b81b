// SPDX-License-Identifier: MIT
#include "engine/model/ResultGroups.h"

ResultGroups GroupsOf(const FileEntries& entries)
{
    ResultGroups groups;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (entries.StartsGroup(i))
            groups.emplace_back();
        const FileEntries::Entry& entry = entries[i];
        const FileEntries::Entry::Measured key = entries.KeyOf(entry);
        groups.back().files.push_back({entries.Path(i), entries.IsReference(entry),
                                       FileKey{key.id, entry.size, key.mtimeNs, key.ctimeNs},
                                       entries.OtherNamesOf(entry)});
    }
    return groups;
}
