// SPDX-License-Identifier: MIT
// The files of a result during a clean-up, and the rules of one: which files are
// marked to go, which may be, which file each group keeps, what the marks free, the
// plan of acts, and what the acts did. The command line marks by a keep rule and the
// review window by hand or by rule; both plan and learn the outcome here, so that the
// two never disagree on what a clean-up will do.
//
// A group never loses its last file: a mark that would leave a group without an
// unmarked file to keep is refused, and so is a mark on a reference file (always
// kept), a file in a trash folder (never acted on), a file listed again under another
// path (the same device and inode as one listed before: acted on where first listed)
// and a file a clean-up already moved, linked or made to share storage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/clean/CleanPlan.h"
#include "engine/model/KeepRule.h"
#include "engine/model/ResultGroups.h"

class CleanSelection
{
public:
    enum class State : std::uint8_t
    {
        Present,    // as the report lists it
        Trashed,    // moved to the trash by a clean-up (and not put back)
        Linked,     // replaced by a hard link to the file its group keeps
        Shared,     // shares its storage with the file its group keeps
        LeftAlone,  // a clean-up checked it and left it where it was, with a problem
    };

    // Whether a group's files that may go are marked: none, some or every one.
    enum class GroupMarks : std::uint8_t { None, Some, All };

    // What a keep rule did over the groups it was applied to.
    struct RuleMarks
    {
        std::size_t leftAsTheyWere = 0;  // the change would have marked every file a group keeps
        std::uint64_t keptNone = 0;      // groups the rule picks no file of, so cleared
    };

    // `inTrash` is asked once per file, here.
    CleanSelection(std::shared_ptr<const ResultGroups> groups, const std::function<bool(const std::string&)>& inTrash);

    std::size_t GroupCount() const { return m_groups->size(); }
    const ReportedGroup& Group(std::size_t g) const { return (*m_groups)[g]; }
    std::size_t FileCount() const { return m_files.size(); }
    // Files are numbered across the groups, in the order listed.
    std::size_t FirstFile(std::size_t g) const { return m_first[g]; }
    std::size_t GroupOf(std::size_t file) const;
    // Never changes once made: a clean-up's worker reads the files while the window
    // goes on drawing them.
    const ReportedFile& File(std::size_t file) const { return *m_files[file]; }

    bool IsMarked(std::size_t file) const { return m_marked[file]; }
    bool InTrash(std::size_t file) const { return m_inTrash[file]; }
    State StateOf(std::size_t file) const { return m_state[file]; }
    // Why a clean-up left the file alone, or a restore left it (or another name of it)
    // in the trash, when one did.
    const Problem* ProblemOf(std::size_t file) const;
    // The file a linked file is now a link to, or a shared file shares its storage with.
    std::size_t LinkedTo(std::size_t file) const;
    // The files of a group still listed (all but those moved to the trash).
    std::size_t ShownFiles(std::size_t g) const;
    GroupMarks MarksOf(std::size_t g) const;
    // What clearing the group would free: the size of each copy that a clean-up can act
    // on, which is every such file but the references and, in a group without them,
    // but the one it keeps.
    std::uint64_t Reclaimable(std::size_t g) const;

    // Why the file may not be marked, whatever the other marks of its group are; none
    // when it may.
    Trouble Unmarkable(std::size_t file) const;
    // Sets or clears a mark; clearing is never refused.
    Trouble SetMark(std::size_t file, bool marked);
    // With every file of the group that may go marked, clears them; else marks them all
    // but the file the group keeps (its first reference, else its first unmarked file).
    Trouble ToggleGroup(std::size_t g);

    // Each applies to `groups` (indices), or to every group when it is empty.
    // Marks every file but those `rule` keeps (FileToKeep over the files that may be
    // kept); a group where the rule keeps none is cleared.
    RuleMarks MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups);
    // Marks every file but those below `folder` (bytes).
    std::size_t MarkAllButIn(std::string_view folder, const std::vector<std::size_t>& groups);
    std::size_t Invert(const std::vector<std::size_t>& groups);
    void Clear(const std::vector<std::size_t>& groups);

    // The groups as the clean-ups left them, for a result saved now: the files moved to
    // the trash are gone, a linked file is another name of the file it is linked to,
    // and a group left with fewer than two files is gone.
    ResultGroups GroupsAsTheyStand() const;

    // After the same search ran again: marks each file that `before` had marked and
    // whose device, inode, size and modification time are as they were, by SetMark's
    // rules. The files marked.
    std::size_t KeepMarksOf(const CleanSelection& before);

    std::uint64_t MarkedFiles() const { return m_markedFiles; }
    std::uint64_t MarkedBytes() const { return m_markedBytes; }
    // Called with each file whose mark changed, after the change.
    void OnMarkChanged(std::function<void(std::size_t file)> changed) { m_markChanged = std::move(changed); }

    // Whom the plan tells of the files it leaves alone: those marked only (a person saw
    // the others' state), or every file the report lists that the clean-up cannot act
    // on (the files in a trash and those listed twice, for a command line's record).
    enum class Tell { Marked, Every };
    // Whom a copy is checked against and acted on with: the file its group keeps (a
    // move to the trash), or the one kept on the copy's own file system (a hard link or
    // shared storage, which cannot reach across file systems).
    enum class Pairing { Group, FileSystem };
    // Each marked file is a copy of the file its group keeps: its first unmarked
    // reference, else its first unmarked file. Paired by file system, a copy on another
    // file system than that file is a copy of the group's first unmarked file there
    // (a reference first); where there is none, the first marked copy there is kept
    // instead, set aside as such.
    CleanPlan Plan(Tell tell, Pairing pairing = Pairing::Group) const;

    // What a clean-up did, or a restore of what one trashed (a file put back is
    // present again); each outcome takes the file's mark off.
    void Record(const std::vector<FileOutcome>& outcomes);

private:
    // Whether the file may be kept in its group's place: present outside a trash, and
    // listed where first listed.
    bool Keepable(std::size_t file) const;
    // The file group `g` keeps with the marks as they are, if any.
    std::optional<std::size_t> Kept(std::size_t g) const;
    // The file group `g` keeps on the file system `device` (any, when none is given), by
    // the same rule, if any.
    std::optional<std::size_t> KeptOn(std::size_t g, std::optional<std::uint64_t> device) const;
    // Sets the marks of group `g` to `wanted` (per file of the group) when that leaves a
    // file to keep; false when it would not.
    bool Assign(std::size_t g, const std::vector<bool>& wanted);
    void Put(std::size_t file, bool marked);
    template <class Change>
    std::size_t ForGroups(const std::vector<std::size_t>& groups, Change change);

    std::shared_ptr<const ResultGroups> m_groups;
    std::vector<const ReportedFile*> m_files;
    std::vector<std::size_t> m_first;  // per group, and the file count at the end
    std::vector<bool> m_marked;
    std::vector<bool> m_inTrash;
    std::vector<bool> m_listedTwice;
    std::vector<State> m_state;
    std::unordered_map<std::size_t, Problem> m_problems;
    std::unordered_map<std::size_t, std::size_t> m_linkedTo;
    std::uint64_t m_markedFiles = 0;
    std::uint64_t m_markedBytes = 0;
    std::function<void(std::size_t)> m_markChanged;
};
