// SPDX-License-Identifier: MIT
#include "engine/job/DigestCacheFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/model/BytePath.h"

// Tries the environment first and the password database last, and only builds a path: nothing is
// created or checked on disk.
std::string DefaultDigestCacheFile()
{
    std::string base;
    // An empty value fails the '/' test too, so it counts as unset.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
    {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
        {
            // The record is static storage that a later lookup may overwrite; `base` copies the
            // path below.
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.cache";
    }
    return BytePath::Join(BytePath::WithoutTrailingSeparators(base), "twinlode/digests.sqlite3");
}
