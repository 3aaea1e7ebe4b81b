// Walks a folder tree by file descriptors and collects regular files only.
//
// Symbolic links are neither followed nor collected (a link reported as a copy of
// its target would invite deleting the only real data); FIFOs, sockets and devices
// are skipped without being opened. A folder that cannot be opened or read is
// logged with its path and the walk goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/FileEntries.h"

struct WalkOptions
{
    bool searchSubFolders = true;
    bool includeHidden = true;
};

class DirectoryWalker
{
public:
    // `accept` decides on a file name; `cancelled` is polled per entry.
    DirectoryWalker(WalkOptions options, std::function<bool(std::string_view name)> accept,
                    std::function<bool()> cancelled);

    // Appends the accepted files under `start` (bytes of the path) to `out`;
    // returns how many were appended. Stops early when cancelled.
    std::uint64_t Walk(const std::string& start, FileEntries& out);

private:
    WalkOptions m_options;
    std::function<bool(std::string_view)> m_accept;
    std::function<bool()> m_cancelled;
};
