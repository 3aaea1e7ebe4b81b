// SPDX-License-Identifier: MIT
#include "engine/os/TrashLayout.h"

#include <cstdlib>

namespace TrashLayout
{
// Builds trash paths and names from the environment or a user id and recognises top-folder names,
// all without touching the disk.
std::string HomeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over as if unset.
    if (data && data[0] == '/')
        return std::string(data) + "/" + std::string(kHomeName);
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/share/" + std::string(kHomeName) : std::string();
}

std::string OwnTopFolderName(uid_t uid) { return std::string(kSharedName) + "-" + std::to_string(uid); }

bool IsTopFolderName(std::string_view name)
{
    if (name.substr(0, kSharedName.size()) != kSharedName)
        return false;
    const std::string_view rest = name.substr(kSharedName.size());
    // ".Trash" and ".Trash-1000" pass; ".Trash-", ".Trash-10a" and ".Trashes" do not.
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            rest.find_first_not_of("0123456789", 1) == std::string_view::npos);
}
} // namespace TrashLayout
