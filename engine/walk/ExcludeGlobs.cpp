// SPDX-License-Identifier: MIT
#include "engine/walk/ExcludeGlobs.h"

#include <fnmatch.h>

// Sorts the globs once by whether they hold a '/', so that Excludes builds the relative path only
// when some glob needs it.
ExcludeGlobs::ExcludeGlobs(const std::vector<std::string>& globs)
{
    for (const std::string& glob : globs)
        (glob.find('/') == std::string::npos ? m_nameGlobs : m_pathGlobs).push_back(glob);
}

bool ExcludeGlobs::Excludes(std::string_view folder, const char* name)
{
    for (const std::string& glob : m_nameGlobs)
        if (fnmatch(glob.c_str(), name, 0) == 0)
            return true;
    if (m_pathGlobs.empty())
        return false;
    m_relative.assign(folder);
    if (!m_relative.empty())
        m_relative += '/';
    m_relative += name;
    for (const std::string& glob : m_pathGlobs)
        if (fnmatch(glob.c_str(), m_relative.c_str(), FNM_PATHNAME) == 0)
            return true;
    return false;
}
