// SPDX-License-Identifier: MIT
// The files of a report found again in the trash, where a clean-up moved them: in the
// trash that a clean-up would move the file to (the home trash, or the one at the top
// folder of its file system), an entry whose information file names the file's path
// and which is the file of the report's key, by Twinlode's information file or by the
// file in the trash. Each trash's information files are listed once, when first needed,
// and the trash of each folder of the report is looked for once: a search, whose every
// finding Restore checks again when it acts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/clean/TrashedAs.h"
#include "engine/os/FileDescriptor.h"

class TrashedFiles
{
public:
    // Where the file of `key`, once at the absolute `path`, lies in the trash; none when
    // no trash entry is for it. An entry whose information file and file both say it is
    // that file comes first; else one of them may say so, and Restore tells what is wrong.
    std::optional<TrashedAs> Find(const std::string& path, const FileKey& key);

private:
    struct Entries
    {
        FileDescriptor files, info;
        // The entries by the name a file had: "photo" for photo and photo.2 (the names a
        // clean-up gives the second file of one name, and on), each list sorted.
        std::unordered_map<std::string, std::vector<std::string>> byName;
    };
    // The trash of the files on a device in a folder, if any, by the device and folder.
    const std::pair<const std::string, Entries>* TrashOf(const std::string& folder, std::uint64_t device);

    std::unordered_map<std::string, Entries> m_trashes;  // by trash folder
    std::unordered_map<std::string, const std::pair<const std::string, Entries>*> m_trashOf;
};
