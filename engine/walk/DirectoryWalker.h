// SPDX-License-Identifier: MIT
// Walks a folder tree by file descriptors and collects regular files only.
//
// Symbolic links are neither followed nor collected (a link reported as a copy of
// its target would invite deleting the only real data); FIFOs, sockets and devices
// are skipped without being opened. A folder that cannot be opened or read is
// returned with its path and the reason, and the walk goes on; the walker logs nothing.
//
// Each folder is opened by its name relative to its parent's handle (name by name
// from the start folder once the walk holds its share of descriptors), so trees whose
// paths exceed PATH_MAX are walked completely, and a folder swapped for a link while
// the walk runs is not followed. Names are taken in byte order, folder by folder, so
// the same tree always gives the same list.
//
// Each collected file is measured (fstatat, no link followed) through the handle of
// the folder being listed: its entry comes with its size and key, or with why it could
// not be measured (see FileEntries::Entry::SetMeasured). Two threads list folders, the
// next in walk order first; the calling thread alone adds their files to the list, in
// walk order.
//
// Filters, all off by default: exclude globs (a matching file is not collected, a
// matching folder is not entered at all), staying on the start folder's file system,
// leaving out the desktop's trash folders, and name patterns (a file is collected when
// its name matches any of them).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "engine/model/FileEntries.h"
#include "engine/model/FileId.h"
#include "engine/os/TrashFolders.h"
#include "engine/walk/ExcludeGlobs.h"
#include "engine/walk/NamePatterns.h"

struct WalkOptions
{
    bool searchSubFolders = true;
    bool includeHidden = true;
    // fnmatch(3) globs. One without '/' matches a file's or folder's name; one with '/'
    // matches the path relative to the start folder ("src/*.o"), where '*' and '?'
    // stay within one name. A leading '.' needs no explicit match: which hidden names
    // are searched is includeHidden's business.
    std::vector<std::string> excludes;
    // A folder on another device than the start folder is not entered (mounts, and
    // the like, below the start folder are left out).
    bool oneFileSystem = false;
    // A trash folder of the desktop (see TrashFolders) met below the start folder is not
    // entered. A start folder in a trash is walked all the same: it was asked for.
    bool skipTrash = false;
    // The patterns of a file specification (see NamePatterns); none: every file. The
    // tree is walked once for all of them, and a file whose name matches several is
    // collected once. The files are listed pattern by pattern, by the first pattern
    // each matches, each pattern's in walk order: of two names of one file (hard
    // links), the run keeps the one listed first.
    std::vector<wxString> patterns;
    // Folders (device and inode) that have a walk of their own: one met below the start
    // folder is not entered, so that each file is collected once, from its innermost
    // given folder.
    std::vector<FileId> walkedApart;
};

class DirectoryWalker
{
public:
    // `cancelled` is polled per entry.
    DirectoryWalker(WalkOptions options, std::function<bool()> cancelled);

    // A folder that could not be opened or read, with the errno that said why.
    struct FolderError
    {
        std::string path;  // bytes
        int error;
    };
    struct Result
    {
        std::uint64_t found = 0;  // files appended
        std::vector<FolderError> folderErrors;  // in the order met
    };
    // Appends the files under `start` (bytes of the path) to `out`, measured. Stops
    // early when cancelled.
    Result Walk(const std::string& start, FileEntries& out);

private:
    WalkOptions m_options;
    ExcludeGlobs m_excludes;
    NamePatterns m_patterns;
    std::optional<TrashFolders> m_trash;  // with skipTrash
    std::function<bool()> m_cancelled;
};
