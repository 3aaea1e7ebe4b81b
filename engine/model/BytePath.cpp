// SPDX-License-Identifier: MIT
#include "engine/model/BytePath.h"

namespace BytePath
{
// Takes paths apart and joins them as plain bytes, without asking the file system. Most functions
// first drop trailing separators through WithoutTrailingSeparators, so "a/b/" and "a/b" are
// treated alike. Except for Join, which builds a new string, the parts returned are views, so the
// caller's bytes must outlive them.
std::string_view WithoutTrailingSeparators(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

std::string_view Parent(std::string_view path)
{
    const std::string_view whole = WithoutTrailingSeparators(path);
    const std::size_t slash = whole.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    // The separator is kept in the cut so that "/a" gives "/" and not an empty path. Trimming then
    // takes "/a//b" from "/a//" to "/a".
    return WithoutTrailingSeparators(whole.substr(0, slash + 1));
}

std::string_view Name(std::string_view path)
{
    const std::string_view whole = WithoutTrailingSeparators(path);
    if (whole == "/")
        return {};
    // No separator: npos + 1 is the whole path.
    return whole.substr(whole.rfind('/') + 1);
}

std::vector<std::string_view> Names(std::string_view path)
{
    std::string_view rest = WithoutTrailingSeparators(path);
    // Only one separator is dropped, so "//a" still gives an empty first name before "a".
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    std::vector<std::string_view> names;
    while (!rest.empty())
    {
        const std::size_t slash = rest.find('/');
        names.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return names;
}

bool HasPlainNames(std::string_view path)
{
    const std::vector<std::string_view> names = Names(path);
    // The last test tells "./a" from "/./a", where the "." is a real name in an absolute path.
    // Having a name at all means the path is not empty, so front() is valid.
    const bool saysRelative = !names.empty() && names.front() == "." && path.front() != '/';
    for (std::size_t k = saysRelative ? 1 : 0; k < names.size(); ++k)
        if (names[k].empty() || names[k] == "." || names[k] == "..")
            return false;
    return true;
}

std::string Join(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.empty() && folder.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

std::string_view PartBelow(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return {};
    path = WithoutTrailingSeparators(path);
    folder = WithoutTrailingSeparators(folder);
    // The root's one separator is the one every name below it follows.
    if (folder == "/")
        folder = {};
    // The length test comes first so that path[folder.size()] exists. For "/a/bcd" and the folder
    // "/a/b" the first four bytes agree, but the next one is "c" and not a separator, so the path
    // is not below it.
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return {};
    // Past every separator between them; a name follows, since `path` has no trailing one.
    return path.substr(path.find_first_not_of('/', folder.size()));
}

bool IsBelow(std::string_view path, std::string_view folder) { return !PartBelow(path, folder).empty(); }
} // namespace BytePath
