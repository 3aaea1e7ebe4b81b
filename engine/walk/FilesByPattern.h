// SPDX-License-Identifier: MIT
// The files of a walk, one list per name pattern until the walk ends, when the later
// lists are appended to the first (which is the entries' own list): the walk's order
// within each pattern, patterns in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/model/FileEntries.h"

class FilesByPattern
{
public:
    FilesByPattern(FileEntries& out, std::size_t lists) : m_out(out), m_later(lists - 1) {}

    // Appends the file to the list of `pattern`, after `set(entry)` has filled in what
    // the walk learnt of it.
    template <class Set>
    void Add(std::uint32_t folder, std::string_view name, std::size_t pattern, Set set)
    {
        m_out.AddFile(folder, name);
        auto& entries = m_out.Entries();
        set(entries.back());
        if (pattern == 0)
            return;
        m_later[pattern - 1].push_back(entries.back());
        entries.pop_back();
    }

    void Finish()
    {
        auto& entries = m_out.Entries();
        for (auto& list : m_later)
        {
            entries.insert(entries.end(), list.begin(), list.end());
            std::vector<FileEntries::Entry>().swap(list);
        }
    }

private:
    FileEntries& m_out;
    std::vector<std::vector<FileEntries::Entry>> m_later;
};
