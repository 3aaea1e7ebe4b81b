// SPDX-License-Identifier: MIT
#include "engine/os/OpenBelow.h"

#include <algorithm>

#include "engine/model/BytePath.h"

// Walks a path one openat at a time, each from the folder opened before it, so that O_NOFOLLOW
// covers each name and not just the last. OpenFolderOf cuts off the path's last name and passes
// the rest, without its leading slash, to OpenBelow.
FileDescriptor OpenBelow(int top, std::string_view relative)
{
    FileDescriptor at;
    for (std::size_t begin = 0;;)
    {
        const std::size_t end = std::min(relative.find('/', begin), relative.size());
        const std::string name(relative.substr(begin, end - begin));
        const bool last = end == relative.size();
        FileDescriptor next(openat(begin == 0 ? top : at.get(), name.c_str(),
                                   (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (last || !next.valid())
            return next;
        at = std::move(next);
        begin = end + 1;
    }
}

FileDescriptor OpenFolderOf(std::string_view path, std::string& name)
{
    name = BytePath::Name(path);
    const std::string_view folder = BytePath::Parent(path);
    FileDescriptor root(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The root has no name below it: OpenBelow would get an empty name, which openat refuses.
    if (folder == "/" || !root.valid())
        return root;
    return OpenBelow(root.get(), folder.substr(1));
}
