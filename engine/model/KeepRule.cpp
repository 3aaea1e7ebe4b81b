// SPDX-License-Identifier: MIT
#include "engine/model/KeepRule.h"

#include <algorithm>

// One rule per line: the build takes the option names from here for the shell's
// completion.
const std::array<KeepRuleName, 5> kKeepRuleNames = {{
    {KeepRule::Reference, "reference", "All but the &Reference Files"},
    {KeepRule::First, "first", "All but the &First"},
    {KeepRule::Oldest, "oldest", "All but the &Oldest"},
    {KeepRule::Newest, "newest", "All but the &Newest"},
    {KeepRule::ShortestPath, "shortest-path", "All but the &Shortest Path"},
}};

// Compares the whole spelling, case included, against the table's option names; an unknown or
// empty option gives no rule.
std::optional<KeepRule> KeepRuleByOption(std::string_view option)
{
    for (const KeepRuleName& name : kKeepRuleNames)
        if (option == name.option)
            return name.rule;
    return std::nullopt;
}

std::optional<std::size_t> FileToKeep(KeepRule rule, const std::vector<const ReportedFile*>& files)
{
    const auto isReference = [](const ReportedFile* file) { return file->reference; };
    // A reference is looked for before the rule is considered, so with Newest an older reference
    // still wins over a newer plain copy.
    auto kept = std::find_if(files.begin(), files.end(), isReference);
    if (kept == files.end() && !files.empty())
    {
        // min_element and max_element both give the first of equals: ties go to the first listed.
        const auto byMtime = [](const ReportedFile* a, const ReportedFile* b) { return a->key.mtimeNs < b->key.mtimeNs; };
        // Length counts bytes, not characters or folders: a two-byte UTF-8 letter weighs as much
        // as two ASCII ones.
        const auto byLength = [](const ReportedFile* a, const ReportedFile* b) { return a->path.size() < b->path.size(); };
        switch (rule)
        {
        // `kept` stays at the end iterator, which the check below turns into no choice.
        case KeepRule::Reference: break;
        case KeepRule::First: kept = files.begin(); break;
        // With modification times 30, 10, 10 this keeps index 1, while Newest keeps index 0.
        case KeepRule::Oldest: kept = std::min_element(files.begin(), files.end(), byMtime); break;
        case KeepRule::Newest: kept = std::max_element(files.begin(), files.end(), byMtime); break;
        case KeepRule::ShortestPath: kept = std::min_element(files.begin(), files.end(), byLength); break;
        }
    }
    if (kept == files.end())
        return std::nullopt;
    // The distance from the start is an index into `files` as passed, so it holds only while the
    // caller leaves that list unchanged.
    return static_cast<std::size_t>(kept - files.begin());
}
