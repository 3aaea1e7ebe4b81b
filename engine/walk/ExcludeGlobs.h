// SPDX-License-Identifier: MIT
// The exclude globs of a walk, fnmatch(3) patterns in two kinds: one without '/'
// matches a file's or folder's name, one with '/' the path relative to the start
// folder ("src/*.o"), where '*' and '?' stay within one name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ExcludeGlobs
{
public:
    explicit ExcludeGlobs(const std::vector<std::string>& globs);

    bool empty() const { return m_nameGlobs.empty() && m_pathGlobs.empty(); }
    // `folder` is relative to the start folder (empty for the start folder itself).
    bool Excludes(std::string_view folder, const char* name);

private:
    std::vector<std::string> m_nameGlobs;
    std::vector<std::string> m_pathGlobs;
    std::string m_relative;  // reused for each relative path, so matching allocates nothing per file
};
