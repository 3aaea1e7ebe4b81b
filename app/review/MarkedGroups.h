// SPDX-License-Identifier: MIT
// The groups under review with the marks a person set: which files are to go, which
// were acted on, and why a file was left alone. Plain data over the result model, so
// that a test can mark and count without a window; the window shows it and asks it.
//
// A group never loses its last file: a mark that would leave a group without an
// unmarked file outside a trash is refused, and so is a mark on a reference file (those
// are always kept) or on a file in a trash (never acted on). The rules that pick the
// file a group keeps are the engine's keep rules, the same as the command line's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/KeepRule.h"
#include "engine/model/ResultGroups.h"

class MarkedGroups
{
public:
    enum class State : std::uint8_t
    {
        Present,    // as the report lists it
        Trashed,    // moved to the trash by a clean-up: no longer shown
        Linked,     // replaced by a hard link to the file its group keeps
        LeftAlone,  // a clean-up checked it and left it where it was, with a reason
    };

    // `inTrash` is asked once per file, here.
    MarkedGroups(std::shared_ptr<const ResultGroups> groups, const std::function<bool(const std::string&)>& inTrash);

    std::size_t GroupCount() const { return m_groups->size(); }
    const ReportedGroup& Group(std::size_t g) const { return (*m_groups)[g]; }
    const ResultGroups& Groups() const { return *m_groups; }
    std::size_t FileCount() const { return m_files.size(); }
    // Files are numbered across the groups, in the order listed.
    std::size_t FirstFile(std::size_t g) const { return m_first[g]; }
    std::size_t GroupOf(std::size_t file) const;
    const ReportedFile& File(std::size_t file) const { return *m_files[file]; }

    bool IsMarked(std::size_t file) const { return m_marked[file]; }
    bool InTrash(std::size_t file) const { return m_inTrash[file]; }
    State StateOf(std::size_t file) const { return m_state[file]; }
    // What a clean-up said of the file: the reason it was left alone, or the file it is
    // now a link to.
    const std::string& Note(std::size_t file) const;
    // The files of a group still shown (all but those moved to the trash).
    std::size_t ShownFiles(std::size_t g) const;
    // What clearing the group would free: its size for every file that is neither a
    // reference nor the one file a group without references keeps.
    std::uint64_t Reclaimable(std::size_t g) const;

    // Empty when the mark was set (or cleared), else why it was refused.
    std::string SetMark(std::size_t file, bool marked);

    // Each applies to `groups` (indices), or to every group when it is empty, and gives
    // the number of groups it left as they were because the change would have marked
    // every file a group keeps.
    // Marks every file but those `rule` keeps (FileToKeep over the files outside a
    // trash); a group where the rule keeps none is cleared.
    std::size_t MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups);
    // Marks every file but those below `folder` (bytes, without a trailing separator).
    std::size_t MarkAllButIn(const std::string& folder, const std::vector<std::size_t>& groups);
    std::size_t Invert(const std::vector<std::size_t>& groups);
    void Clear(const std::vector<std::size_t>& groups);

    std::uint64_t MarkedFiles() const { return m_markedFiles; }
    std::uint64_t MarkedBytes() const { return m_markedBytes; }
    // One flag per file, in the order listed: what a clean-up of the marked files reads.
    std::vector<bool> Flags() const;

    // What a clean-up did to the file at `path` (bytes); each takes the mark off.
    // False when no file of the groups has that path.
    bool Record(const std::string& path, State state, const std::string& note = {});

private:
    // Sets the marks of group `g` to `wanted` (per file of the group) when that leaves a
    // file to keep; false when it would not.
    bool Assign(std::size_t g, const std::vector<bool>& wanted);
    bool Markable(std::size_t file) const;
    void Put(std::size_t file, bool marked);
    template <class Change>
    std::size_t ForGroups(const std::vector<std::size_t>& groups, Change change);

    std::shared_ptr<const ResultGroups> m_groups;
    std::vector<const ReportedFile*> m_files;
    std::vector<std::size_t> m_first;  // per group, and the file count at the end
    std::vector<bool> m_marked;
    std::vector<bool> m_inTrash;
    std::vector<State> m_state;
    std::unordered_map<std::size_t, std::string> m_notes;
    std::unordered_map<std::string, std::size_t> m_byPath;  // built on the first Record
    std::uint64_t m_markedFiles = 0;
    std::uint64_t m_markedBytes = 0;
};
