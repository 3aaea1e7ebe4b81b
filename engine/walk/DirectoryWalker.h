// Walks a folder tree by file descriptors and collects regular files only.
//
// Symbolic links are neither followed nor collected (a link reported as a copy of
// its target would invite deleting the only real data); FIFOs, sockets and devices
// are skipped without being opened. A folder that cannot be opened or read is
// logged with its path, once per walker, and the walk goes on.
//
// Each folder is opened by its name relative to its parent's handle (name by name
// from the start folder once the walk holds its share of descriptors), so trees whose
// paths exceed PATH_MAX are walked completely, and a folder swapped for a link while
// the walk runs is not followed. Names are taken in byte order, folder by folder, so
// the same tree always gives the same list.
//
// Filters, all off by default: exclude globs (a matching file is not collected, a
// matching folder is not entered at all) and staying on the start folder's file system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/model/FileEntries.h"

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
};

class DirectoryWalker
{
public:
    // `cancelled` is polled per entry.
    DirectoryWalker(WalkOptions options, std::function<bool()> cancelled);

    // Appends the files under `start` (bytes of the path) whose names `accept` takes
    // to `out`; returns how many were appended. Stops early when cancelled.
    std::uint64_t Walk(const std::string& start, const std::function<bool(std::string_view name)>& accept,
                       FileEntries& out);

    // The folders logged as unreadable so far, in the order logged, with the errno
    // that said why: the same facts as the log records, for a result that lists them.
    struct FolderError
    {
        std::string path;  // bytes
        int error;
    };
    const std::vector<FolderError>& FolderErrors() const { return m_folderErrors; }

private:
    void LogFolderError(int error, const std::string& path);
    // `folder` is relative to the start folder (empty for the start folder itself).
    bool Excluded(std::string_view folder, const char* name);

    WalkOptions m_options;
    std::vector<std::string> m_nameGlobs;
    std::vector<std::string> m_pathGlobs;
    std::string m_relative;  // reused for each relative path, so matching allocates nothing per file
    std::function<bool()> m_cancelled;
    std::unordered_set<std::string> m_reported;  // folders already logged
    std::vector<FolderError> m_folderErrors;
};
