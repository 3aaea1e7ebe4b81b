// SPDX-License-Identifier: MIT
// Which file of a group is kept when its copies are cleared. One rule for every face,
// so that the command line's clean-up and a window that marks copies keep the same file.
//
// A group's reference files are always kept, and the rule is not asked: where a group
// has them, the file kept (the one its copies are checked against) is its first
// reference. In a group without one, the rule picks exactly one file, and every other
// file of the group is a copy of it (IsRedundantCopy); `Reference` picks none, and the
// group is left alone. Ties go to the file listed first, so a rule never depends on
// anything but the group as listed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/model/ReportedFile.h"

enum class KeepRule
{
    Reference,     // none: without a reference, nothing says which file to keep
    First,         // the first listed
    Oldest,        // the smallest modification time
    Newest,        // the largest modification time
    ShortestPath,  // the fewest bytes of path
};

// The index in `files` of the file to keep, or none when `rule` picks none (and when
// `files` is empty). `files` are a group's files in the order listed, as a clean-up
// takes them: those in a trash, which are never kept, already left out.
std::optional<std::size_t> FileToKeep(KeepRule rule, const std::vector<const ReportedFile*>& files);

// How each rule is named: by the command line's --keep, and in the review window's
// Mark menu, in the order both list them.
struct KeepRuleName
{
    KeepRule rule;
    const char* option;
    const char* markItem;
};
extern const std::array<KeepRuleName, 5> kKeepRuleNames;

// The rule --keep spells `option`, if any.
std::optional<KeepRule> KeepRuleByOption(std::string_view option);
