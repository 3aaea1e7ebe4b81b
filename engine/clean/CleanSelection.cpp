// SPDX-License-Identifier: MIT
#include "engine/clean/CleanSelection.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_set>

#include "engine/model/BytePath.h"
#include "engine/model/CopyRule.h"

namespace
{
// Holds the marks on a result's files and turns them into a clean-up plan. Files carry one running
// index over all groups, shared by the per-file vectors. Marks change through Put, once SetMark or
// Assign has made sure that a keepable file of the group stays unmarked; changes to whole groups
// reach Assign through ForGroups. Plan pairs the marked copies with kept files, and Record takes
// the outcomes in, which decides what may be marked or kept next.
const char* const kInTrash = "lies in a trash folder";
const char* const kListedBefore = "is the same file as one listed before";
const char* const kIsReference = "lies in a reference folder";
const char* const kNothingKept = "no unmarked file of its group lies outside a trash";
const char* const kKeptHere = "kept on its file system, for the copies there";
} // namespace

// `m_files` points into the groups, which the shared pointer keeps alive. `m_first` takes the
// start of each group and then the total as an end mark, so that m_first[g + 1] ends group g even
// for the last one: groups of 3 and 2 files give 0, 3, 5.
CleanSelection::CleanSelection(std::shared_ptr<const ResultGroups> groups,
                               const std::function<bool(const std::string&)>& inTrash)
    : m_groups(std::move(groups))
{
    std::unordered_set<FileId> seen;
    for (const ReportedGroup& group : *m_groups)
    {
        m_first.push_back(m_files.size());
        for (const ReportedFile& file : group.files)
        {
            m_files.push_back(&file);
            m_inTrash.push_back(inTrash(file.path));
            // A file in a trash is never acted on, so it takes no identity from the others.
            m_listedTwice.push_back(!m_inTrash.back() && !seen.insert(file.key.id).second);
        }
    }
    m_first.push_back(m_files.size());
    m_marked.assign(m_files.size(), false);
    m_state.assign(m_files.size(), State::Present);
}

// Finds the first start beyond `file` and steps back one: with starts 0, 3, 5, file 3 finds the 5
// at place 2 and so lies in group 1.
std::size_t CleanSelection::GroupOf(std::size_t file) const
{
    return static_cast<std::size_t>(std::upper_bound(m_first.begin(), m_first.end(), file) - m_first.begin()) - 1;
}

// The pointer leads into `m_problems`; a later Record of the same file erases that entry.
const Problem* CleanSelection::ProblemOf(std::size_t file) const
{
    const auto found = m_problems.find(file);
    return found == m_problems.end() ? nullptr : &found->second;
}

std::size_t CleanSelection::LinkedTo(std::size_t file) const
{
    const auto found = m_linkedTo.find(file);
    return found == m_linkedTo.end() ? file : found->second;
}

std::size_t CleanSelection::ShownFiles(std::size_t g) const
{
    return static_cast<std::size_t>(std::count_if(m_state.begin() + m_first[g], m_state.begin() + m_first[g + 1],
                                                  [](State state) { return state != State::Trashed; }));
}

// Marks and role play no part: reference, linked, shared and left-alone files pass too, if no test
// here stops them.
bool CleanSelection::Keepable(std::size_t file) const
{
    return !m_inTrash[file] && !m_listedTwice[file] && m_state[file] != State::Trashed;
}

// An empty result means that the file may be marked. No mark is looked at, so the answer holds
// while a group's marks are being changed. A file left alone by a clean-up may be marked again.
Trouble CleanSelection::Unmarkable(std::size_t file) const
{
    using Kind = Problem::Kind;
    if (m_files[file]->reference)
        return Problem{Kind::NotAllowed, "a file in a reference folder is always kept"};
    if (m_inTrash[file])
        return Problem{Kind::InTrash, "a file in a trash folder is never acted on"};
    if (m_listedTwice[file])
        return Problem{Kind::ListedTwice, kListedBefore};
    if (m_state[file] == State::Trashed)
        return Problem{Kind::Gone, "the file is in the trash"};
    if (m_state[file] == State::Linked)
        return Problem{Kind::ListedTwice, "the file is a link to the file kept"};
    if (m_state[file] == State::Shared)
        return Problem{Kind::AlreadyShared, "the file shares its storage with the file kept"};
    return std::nullopt;
}

// Counts what could be freed whatever is marked now. Without a reference file, the one with the
// most bytes of its own is taken as kept: of three 100-byte files, one sharing 40, the own bytes
// are 100, 60 and 100, which gives 260 - 100 = 160. With a reference file nothing is taken off.
std::uint64_t CleanSelection::Reclaimable(std::size_t g) const
{
    std::uint64_t copies = 0, bytes = 0, mostOwn = 0;
    bool hasReference = false;
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
    {
        if (!Keepable(f) || m_state[f] == State::Linked || m_state[f] == State::Shared)
            continue;
        hasReference = hasReference || m_files[f]->reference;
        if (m_files[f]->reference)
            continue;
        // Bytes a copy already shares with the file kept are not freed with it.
        const std::uint64_t own = m_files[f]->key.size - m_files[f]->sharedBytes;
        ++copies;
        bytes += own;
        mostOwn = std::max(mostOwn, own);
    }
    // IsRedundantCopy: the one file kept, which shares nothing with itself.
    return !hasReference && copies > 0 ? bytes - mostOwn : bytes;
}

std::optional<std::size_t> CleanSelection::Kept(std::size_t g) const { return KeptOn(g, std::nullopt); }

// The first unmarked keepable file is taken, until the first reference file replaces it: of a
// plain file a and reference files b and c, b is kept. With `device`, files on other devices are
// skipped.
std::optional<std::size_t> CleanSelection::KeptOn(std::size_t g, std::optional<std::uint64_t> device) const
{
    std::optional<std::size_t> kept;
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
        if (!m_marked[f] && Keepable(f) && (!device || m_files[f]->key.id.device == *device) &&
            (!kept || (m_files[f]->reference && !m_files[*kept]->reference)))
            kept = f;
    return kept;
}

// All means that every file that may go is marked, not every file. Of three plain files one is
// kept and two are spare, so two marks give All and one gives Some. If nothing is kept, `f !=
// kept` holds for every file.
CleanSelection::GroupMarks CleanSelection::MarksOf(std::size_t g) const
{
    std::size_t marked = 0;
    std::size_t spare = 0;  // the files that may go with one kept
    const std::optional<std::size_t> kept = Kept(g);
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
    {
        marked += m_marked[f];
        spare += !Unmarkable(f) && f != kept;
    }
    if (marked == 0)
        return GroupMarks::None;
    return marked >= spare ? GroupMarks::All : GroupMarks::Some;
}

// Keeps the totals in step with the marks, so marks must not be changed around it. A mark that
// stays as it is returns early, or its size would count twice. Adding -size to an unsigned total
// wraps round to a subtraction. The callback runs last and sees the new totals.
void CleanSelection::Put(std::size_t file, bool marked)
{
    if (m_marked[file] == marked)
        return;
    m_marked[file] = marked;
    const std::uint64_t size = m_files[file]->key.size;
    m_markedFiles += marked ? 1 : -1;
    m_markedBytes += marked ? size : -size;
    if (m_markChanged)
        m_markChanged(file);
}

// Taking a mark away always succeeds. Setting one needs another unmarked keepable file in the
// group, which the loop looks for.
Trouble CleanSelection::SetMark(std::size_t file, bool marked)
{
    if (!marked || m_marked[file])
    {
        Put(file, marked);
        return std::nullopt;
    }
    if (Trouble why = Unmarkable(file))
        return why;
    const std::size_t g = GroupOf(file);
    for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
    {
        if (f != file && !m_marked[f] && Keepable(f))
        {
            Put(file, true);
            return std::nullopt;
        }
    }
    return Problem{Problem::Kind::NotAllowed, "the last unmarked file of a group is kept"};
}

Trouble CleanSelection::ToggleGroup(std::size_t g)
{
    if (MarksOf(g) == GroupMarks::All)
    {
        Clear({g});
        return std::nullopt;
    }
    const std::optional<std::size_t> kept = Kept(g);
    if (!kept)
        return Problem{Problem::Kind::NotAllowed, "the last unmarked file of a group is kept"};
    // Reference files and others that cannot be marked are wanted here too; Assign leaves them
    // out. It cannot refuse the group, since `*kept` is keepable and stays unmarked.
    ForGroups({g}, [&](std::size_t, std::vector<bool>& wanted) {
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            wanted[f - m_first[g]] = f != *kept;
    });
    return std::nullopt;
}

// `wanted` holds one flag per file of the group and replaces all its marks. The first loop only
// decides, so a refused group keeps its old marks.
bool CleanSelection::Assign(std::size_t g, const std::vector<bool>& wanted)
{
    // Marks that leave no unmarked file to keep are refused whole; leaving nothing
    // marked is always allowed.
    bool keepsOne = false;
    bool marksAny = false;
    for (std::size_t k = 0; k < wanted.size(); ++k)
    {
        const std::size_t f = m_first[g] + k;
        const bool marked = wanted[k] && !Unmarkable(f);
        marksAny = marksAny || marked;
        keepsOne = keepsOne || (!marked && Keepable(f));
    }
    if (marksAny && !keepsOne)
        return false;
    // The callback in Put can see the group half changed: turning a unmarked, b marked into its
    // opposite marks a before it unmarks b.
    for (std::size_t k = 0; k < wanted.size(); ++k)
        Put(m_first[g] + k, wanted[k] && !Unmarkable(m_first[g] + k));
    return true;
}

// An empty `groups` means all groups. `wanted` starts all false for each group, so a `change` that
// writes nothing clears the group's marks rather than keeping them. The count returned is of the
// groups Assign refused.
template <class Change>
std::size_t CleanSelection::ForGroups(const std::vector<std::size_t>& groups, Change change)
{
    std::size_t leftAsTheyWere = 0;
    std::vector<bool> wanted;
    const auto one = [&](std::size_t g) {
        wanted.assign(m_first[g + 1] - m_first[g], false);
        change(g, wanted);
        leftAsTheyWere += !Assign(g, wanted);
    };
    if (groups.empty())
        for (std::size_t g = 0; g < GroupCount(); ++g)
            one(g);
    else
        for (const std::size_t g : groups)
            one(g);
    return leftAsTheyWere;
}

// The rule sees only the keepable files, and `at` leads from its index back to the place in the
// group: with file 1 of 0 to 3 in a trash, `at` is 0, 2, 3, and a kept index of 1 means file 2.
// Groups with fewer than two candidates or no file to keep lose their marks.
CleanSelection::RuleMarks CleanSelection::MarkAllBut(KeepRule rule, const std::vector<std::size_t>& groups)
{
    RuleMarks marks;
    std::vector<const ReportedFile*> candidates;
    std::vector<std::size_t> at;
    marks.leftAsTheyWere = ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        candidates.clear();
        at.clear();
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
        {
            if (!Keepable(f))
                continue;
            candidates.push_back(m_files[f]);
            at.push_back(f - m_first[g]);
        }
        if (candidates.size() < 2)
            return;
        const std::optional<std::size_t> kept = FileToKeep(rule, candidates);
        if (!kept)
        {
            ++marks.keptNone;
            return;
        }
        for (std::size_t k = 0; k < candidates.size(); ++k)
            wanted[at[k]] = IsRedundantCopy(candidates[k]->reference, k == *kept);
    });
    return marks;
}

// A group with no keepable file below `folder` is refused by Assign and counted, unless it has a
// keepable file that cannot be marked, such as a reference file.
std::size_t CleanSelection::MarkAllButIn(std::string_view folder, const std::vector<std::size_t>& groups)
{
    return ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            wanted[f - m_first[g]] = !BytePath::IsBelow(m_files[f]->path, folder);
    });
}

// A group of plain files with no marks would end up all marked, so it is left as it was and
// counted.
std::size_t CleanSelection::Invert(const std::vector<std::size_t>& groups)
{
    return ForGroups(groups, [&](std::size_t g, std::vector<bool>& wanted) {
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            wanted[f - m_first[g]] = !m_marked[f];
    });
}

void CleanSelection::Clear(const std::vector<std::size_t>& groups)
{
    ForGroups(groups, [](std::size_t, std::vector<bool>&) {});
}

ResultGroups CleanSelection::GroupsAsTheyStand() const
{
    ResultGroups groups;
    for (std::size_t g = 0; g < GroupCount(); ++g)
    {
        ReportedGroup group{{}, Group(g).digest};
        // Each file's place in the new group, for the links that join it.
        std::vector<std::size_t> placed(m_first[g + 1] - m_first[g], SIZE_MAX);
        // Files that stand on their own are placed first, since a link may be listed before the
        // file it joins. With a, b linked to a, and c, the places are 0, SIZE_MAX, 1, and b's
        // names go to file 0.
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
            if (m_state[f] != State::Trashed && m_state[f] != State::Linked)
            {
                placed[f - m_first[g]] = group.files.size();
                group.files.push_back(File(f));
            }
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
        {
            if (m_state[f] != State::Linked)
                continue;
            const std::size_t at = placed[LinkedTo(f) - m_first[g]];
            if (at == SIZE_MAX)
                continue;
            std::vector<std::string>& names = group.files[at].otherNames;
            names.push_back(File(f).path);
            names.insert(names.end(), File(f).otherNames.begin(), File(f).otherNames.end());
        }
        if (group.files.size() >= 2)
            groups.push_back(std::move(group));
    }
    return groups;
}

// The change time is left out of the comparison, since linking or renaming a file can alter it.
// SetMark may still refuse a match, which then does not count. The marks are sorted for the binary
// search.
std::size_t CleanSelection::KeepMarksOf(const CleanSelection& before)
{
    using Same = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t>;
    const auto same = [](const ReportedFile& file) {
        return Same{file.key.id.device, file.key.id.inode, file.key.size, file.key.mtimeNs};
    };
    std::vector<Same> marked;
    for (std::size_t f = 0; f < before.FileCount(); ++f)
        if (before.IsMarked(f))
            marked.push_back(same(before.File(f)));
    std::sort(marked.begin(), marked.end());
    std::size_t kept = 0;
    for (std::size_t f = 0; f < FileCount() && !marked.empty(); ++f)
        if (std::binary_search(marked.begin(), marked.end(), same(File(f))) && !SetMark(f, true))
            ++kept;
    return kept;
}

// With Tell::Marked, unmarked files are passed over; otherwise those in a trash or listed twice
// are set aside as well. Copies are paired after the group was read.
CleanPlan CleanSelection::Plan(Tell tell, Pairing pairing) const
{
    using Kind = Problem::Kind;
    CleanPlan plan;
    std::vector<std::size_t> copies;
    std::unordered_map<std::uint64_t, std::size_t> keptOn;  // per device, the file kept there
    for (std::size_t g = 0; g < GroupCount(); ++g)
    {
        const std::optional<std::size_t> kept = Kept(g);
        copies.clear();
        std::size_t outsideTrash = 0;
        bool trashed = false;
        for (std::size_t f = m_first[g]; f < m_first[g + 1]; ++f)
        {
            outsideTrash += Keepable(f);
            trashed = trashed || m_inTrash[f];
            if (!m_marked[f] && tell == Tell::Marked)
                continue;
            if (m_inTrash[f])
                plan.setAside.push_back({f, {Kind::InTrash, kInTrash}});
            else if (m_listedTwice[f])
                plan.setAside.push_back({f, {Kind::ListedTwice, kListedBefore}});
            else if (m_marked[f] && m_files[f]->reference)
                plan.setAside.push_back({f, {Kind::NotAllowed, kIsReference}});
            else if (m_marked[f])
                copies.push_back(f);
        }
        // Forgotten for each group, or a copy would be paired with a file of another group.
        keptOn.clear();
        for (const std::size_t copy : copies)
        {
            if (!kept)
            {
                plan.setAside.push_back({copy, {Kind::NotAllowed, kNothingKept}});
                continue;
            }
            const std::uint64_t device = m_files[copy]->key.id.device;
            if (pairing == Pairing::Group || device == m_files[*kept]->key.id.device)
            {
                plan.copies.push_back({copy, *kept});
                continue;
            }
            const auto found = keptOn.find(device);
            if (found != keptOn.end())
            {
                plan.copies.push_back({copy, found->second});
                continue;
            }
            // Without an unmarked file on this device, the first copy there stays and serves the
            // later ones: with the kept file on device 1 and copies a and b on device 2, a is set
            // aside and b is paired with a.
            const std::optional<std::size_t> here = KeptOn(g, device);
            keptOn.emplace(device, here ? *here : copy);
            if (here)
                plan.copies.push_back({copy, *here});
            else
                plan.setAside.push_back({copy, {Kind::KeptHere, kKeptHere}});
        }
        plan.groupsInTrash += trashed && outsideTrash < 2;
    }
    return plan;
}

void CleanSelection::Record(const std::vector<FileOutcome>& outcomes)
{
    for (const FileOutcome& outcome : outcomes)
    {
        const std::size_t file = outcome.file;
        // The mark goes whatever the outcome, and the totals with it. The old problem must be
        // erased too, because emplace below would not replace it.
        Put(file, false);
        m_problems.erase(file);
        m_linkedTo.erase(file);
        switch (outcome.act)
        {
        case FileOutcome::Act::Trashed: m_state[file] = State::Trashed; break;
        case FileOutcome::Act::Linked:
        case FileOutcome::Act::Shared:
            m_state[file] = outcome.act == FileOutcome::Act::Linked ? State::Linked : State::Shared;
            m_linkedTo[file] = outcome.kept;
            break;
        case FileOutcome::Act::LeftAlone: m_state[file] = State::LeftAlone; break;
        case FileOutcome::Act::Restored: m_state[file] = State::Present; break;
        }
        if (outcome.problem)
            m_problems.emplace(file, *outcome.problem);
    }
}
