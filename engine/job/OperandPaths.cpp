// SPDX-License-Identifier: MIT
#include "engine/job/OperandPaths.h"

#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "Common/FileNameBytes.h"
#include "engine/model/BytePath.h"

namespace
{
using HeldByMalloc = std::unique_ptr<char, decltype(&std::free)>;
} // namespace

// Makes typed paths absolute in two ways: ResolvedPath asks the file system, while AbsolutePath
// only puts the names below the working folder. FolderToSearch chooses between them by the names
// in the path. The buffers that realpath and getcwd allocate are released through HeldByMalloc.
std::string ResolvedPath(const std::string& path)
{
    const HeldByMalloc resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

wxString AbsolutePath(const wxString& path)
{
    const std::string bytes = FileNameToBytes(path);
    if (bytes.empty() || bytes.front() == '/')
        return path;
    const HeldByMalloc workingFolder(getcwd(nullptr, 0), &std::free);
    if (!workingFolder)
        return path;
    // With "." as the path no name is joined, and the working folder itself is the result.
    std::string absolute = workingFolder.get();
    for (const std::string_view name : BytePath::Names(bytes))
        if (!name.empty() && name != ".")
            absolute = BytePath::Join(absolute, name);
    // A trailing separator makes it the path of a folder: it stays, for the checks to see.
    if (bytes.back() == '/' && absolute.back() != '/')
        absolute += '/';
    return FileNameFromBytes(absolute);
}

wxString FolderToSearch(const wxString& folder)
{
    const std::string bytes = FileNameToBytes(folder);
    // "./a" counts as plain and keeps its links; "a/../b" goes to the file system.
    if (BytePath::HasPlainNames(bytes))
        return AbsolutePath(folder);
    const std::string resolved = ResolvedPath(bytes);
    return resolved.empty() ? AbsolutePath(folder) : FileNameFromBytes(resolved);
}
