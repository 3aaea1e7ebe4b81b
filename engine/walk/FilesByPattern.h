// SPDX-License-Identifier: MIT
// The files of a walk, one list per name pattern until the walk ends, when the later
// lists are appended to the first (which is the entries' own list): the walk's order
// within each pattern, patterns in their order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/model/FileEntries.h"

class FilesByPattern
{
public:
    FilesByPattern(FileEntries& out, std::size_t lists) : m_out(out), m_later(lists - 1), m_folderStarts(lists) {}

    void Add(std::uint32_t folder, std::string_view name, std::size_t pattern)
    {
        m_out.AddFile(folder, name);
        if (pattern == 0)
            return;
        auto& entries = m_out.Entries();
        m_later[pattern - 1].push_back(entries.back());
        entries.pop_back();
    }

    // Each folder's files are taken in byte order of their names, whatever order the
    // file system listed them in.
    void BeginFolder()
    {
        for (std::size_t k = 0; k < m_folderStarts.size(); ++k)
            m_folderStarts[k] = List(k).size();
    }
    void EndFolder()
    {
        for (std::size_t k = 0; k < m_folderStarts.size(); ++k)
        {
            auto& list = List(k);
            std::sort(list.begin() + static_cast<std::ptrdiff_t>(m_folderStarts[k]), list.end(),
                      [this](const FileEntries::Entry& a, const FileEntries::Entry& b) {
                          return m_out.NameBytes(a) < m_out.NameBytes(b);
                      });
        }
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
    std::vector<FileEntries::Entry>& List(std::size_t k) { return k == 0 ? m_out.Entries() : m_later[k - 1]; }

    FileEntries& m_out;
    std::vector<std::vector<FileEntries::Entry>> m_later;
    std::vector<std::size_t> m_folderStarts;
};
