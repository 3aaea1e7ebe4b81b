// SPDX-License-Identifier: MIT
#include "app/review/MarkedGroups.h"

#include <algorithm>

#include "engine/model/CopyRule.h"

// Keeps marks, states and notes for a result's files under one running number across all groups.
// Group g spans m_first[g] up to, not including, m_first[g + 1]; groups of 3 and 2 files give 0,
// 3, 5. SetMark changes one file, while the bulk commands fill a list of wishes per group, which
// ForGroups passes to Assign to take or refuse; both ways end in Put, which keeps the totals.
// Record later stores what became of a file. The file pointers lead into the shared groups, which
// m_groups keeps alive.
MarkedGroups::MarkedGroups(std::shared_ptr<const ResultGroups> groups,
                           const std::function<bool(const std::string&)>& inTrash)
    : m_groups(std::move(groups))
{
    for (const ReportedGroup& group : *m_groups)
    {
        m_first.push_back(m_files.size());
        for (const ReportedFile& file : group.files)
        {
            m_files.push_back(&file);
            m_inTrash.push_back(inTrash(file.path));
        }
    }
    m_first.push_back(m_files.size());
    m_marked.assign(m_files.size(), false);
    m_state.assign(m_files.size(), State::Present);
}

std::size_t MarkedGroups::GroupOf(std::size_t file) const
{
    // The first start beyond the file belongs to the next group: with starts 0, 3, 5, file 3 finds
    // the 5 at index 2 and so is in group 1.
    return static_cast<std::size_t>(std::upper_bound(m_first.begin(), m_first.end(), file) - m_first.begin()) - 1;
}

const std::string& MarkedGroups::Note(std::size_t file) const
{
    // Static, so that the reference returned for a file without a note stays valid.
    static const std::string kNone;
    const auto found = m_notes.find(file);
    return found == m_notes.end() ? kNone : found->second;
}

std::size_t MarkedGroups::ShownFiles(std::size_t g) const
{
    return static_cast<std::size_t>(std::count_if(m_state.begin() + m_first[g], m_state.begin() + m_first[g + 1],
                                                  [](State state) { return state != State::Trashed; }));
}

std::uint64_t MarkedGroups::Reclaimable(std::size_t g) const
{
    // Every shown file but the references, and but one file in a group without them.
    std::uint64_t others = 0;
    bool hasReference = false;
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
    {
        if (m_state[f] == State::Trashed)
            continue;
        hasReference = hasReference || m_files[f]->reference;
        others += !m_files[f]->reference;
    }
    // Three files without a reference give 2 copies; a reference and two others also give 2. The
    // test for 0 keeps the unsigned count from wrapping.
    const std::uint64_t copies = hasReference || others == 0 ? others : others - 1;
    return copies * (Group(g).files.empty() ? 0 : Group(g).files.front().key.size);
}

bool MarkedGroups::Markable(std::size_t file) const
{
    return !m_files[file]->reference && !m_inTrash[file] && m_state[file] != State::Trashed;
}

void MarkedGroups::Put(std::size_t file, bool marked)
{
    // An unchanged mark must not be counted into the totals twice.
    if (m_marked[file] == marked)
        return;
    m_marked[file] = marked;
    const std::uint64_t size = m_files[file]->key.size;
    m_markedFiles += marked ? 1 : -1;
    // The negated unsigned size wraps modulo 2^64, so adding it subtracts the size.
    m_markedBytes += marked ? size : -size;
}

// Returns an empty string on success, else the reason for the refusal, with nothing changed.
std::string MarkedGroups::SetMark(std::size_t file, bool marked)
{
    // Taking a mark away needs no check, and marking a marked file changes nothing.
    if (!marked || m_marked[file])
    {
        Put(file, marked);
        return {};
    }
    if (m_files[file]->reference)
        return "a file in a reference folder is always kept";
    if (m_inTrash[file])
        return "a file in a trash folder is never acted on";
    if (m_state[file] == State::Trashed)
        return "the file is in the trash";
    const std::size_t g = GroupOf(file);
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
    {
        // Looks for another file that stays. A reference counts, as it is never marked; a file in
        // a trash does not.
        if (f != file && !m_marked[f] && !m_inTrash[f] && m_state[f] != State::Trashed)
        {
            Put(file, true);
            return {};
        }
    }
    return "the last unmarked file of a group is kept";
}

bool MarkedGroups::Assign(std::size_t g, const std::vector<bool>& wanted)
{
    // Marks that leave no unmarked file outside a trash are refused whole; leaving
    // nothing marked is always allowed.
    bool keepsOne = false;
    bool marksAny = false;
    for (std::size_t k = 0; k < wanted.size(); ++k)
    {
        const std::size_t f = m_first[g] + k;
        // A wish for a file that may not be marked is dropped, not a reason to refuse the group.
        const bool marked = wanted[k] && Markable(f);
        marksAny = marksAny || marked;
        keepsOne = keepsOne || (!marked && !m_inTrash[f] && m_state[f] != State::Trashed);
    }
    if (marksAny && !keepsOne)
        return false;
    // Applied only once the whole group has been judged, so a refused group keeps its former
    // marks.
    for (std::size_t k = 0; k < wanted.size(); ++k)
        Put(m_first[g] + k, wanted[k] && Markable(m_first[g] + k));
    return true;
}

template <class Change>
std::size_t MarkedGroups::ForGroups(const std::vector<std::size_t>& groups, Change change)
{
    std::size_t leftAsTheyWere = 0;
    std::vector<bool> wanted;
    const auto one = [&](std::size_t g) {
        // Every wish starts as false: whatever `change` leaves alone ends up unmarked.
        wanted.assign(m_first[g + 1] - m_first[g], false);
        change(g, wanted);
        leftAsTheyWere += !Assign(g, wanted);
    };
    // An empty list means all groups, not none.
    if (groups.empty())
        for (std::size_t g = 0; g < GroupCount(); ++g)
            one(g);
    else
        for (const std::size_t g : groups)
            one(g);
    return leftAsTheyWere;
}

std::size_t MarkedGroups::MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups)
{
    std::vector<const ReportedFile*> candidates;
    std::vector<std::size_t> at;
    return ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        candidates.clear();
        at.clear();
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
        {
            if (m_inTrash[f] || m_state[f] == State::Trashed)
                continue;
            candidates.push_back(m_files[f]);
            // The rule picks an index among the candidates, and `at` leads back to the place in
            // the group. With the second of four files in a trash, `at` is 0, 2, 3, so candidate 1
            // is the third file.
            at.push_back(f - m_first[g]);
        }
        const std::optional<std::size_t> kept = FileToKeep(rule, candidates);
        // With no file to keep chosen, the wishes stay false: the group's marks are cleared and it
        // does not count as left alone.
        if (!kept)
            return;
        for (std::size_t k = 0; k < candidates.size(); ++k)
            wanted[at[k]] = IsRedundantCopy(candidates[k]->reference, k == *kept);
    });
}

std::size_t MarkedGroups::MarkAllButIn(const std::string& folder, const std::vector<std::size_t>& groups)
{
    // The closing slash keeps "/a/b" from matching "/a/bc"; the root already ends in one.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        // In a group with no file under the folder every file is wished for; unless a reference
        // stays, Assign refuses it and it is counted.
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            wanted[f - m_first[g]] = m_files[f]->path.compare(0, prefix.size(), prefix) != 0;
    });
}

std::size_t MarkedGroups::Invert(const std::vector<std::size_t>& groups)
{
    return ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            wanted[f - m_first[g]] = !m_marked[f];
    });
}

void MarkedGroups::Clear(const std::vector<std::size_t>& groups)
{
    // No wishes means no marks, which Assign never refuses, so the count is of no interest.
    ForGroups(groups, [](std::size_t, std::vector<bool>&) {});
}

std::vector<bool> MarkedGroups::Flags() const { return m_marked; }

bool MarkedGroups::Record(const std::string& path, State state, const std::string& note)
{
    // The index is built at the first record; of two equal paths, emplace keeps the first.
    if (m_byPath.empty())
        for (std::size_t f = 0; f < m_files.size(); ++f)
            m_byPath.emplace(m_files[f]->path, f);
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return false;
    const std::size_t file = found->second;
    // Unmarked whatever the new state is, so the totals no longer include a file that has been
    // dealt with.
    Put(file, false);
    m_state[file] = state;
    // An empty note also removes an earlier one.
    if (note.empty())
        m_notes.erase(file);
    else
        m_notes[file] = note;
    return true;
}
