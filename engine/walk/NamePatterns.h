// SPDX-License-Identifier: MIT
// The patterns of a file specification, which say by name which files a walk collects.
// A pattern is matched against the name as text (wxMatchWild: '*' and '?', case
// sensitive, the whole name); an empty pattern matches every name.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <wx/string.h>

class NamePatterns
{
public:
    explicit NamePatterns(std::vector<wxString> patterns) : m_patterns(std::move(patterns)) {}

    // How many lists a walk keeps its files in: one per pattern, one without any.
    std::size_t Lists() const { return m_patterns.empty() ? 1 : m_patterns.size(); }
    // The first pattern that `name` (bytes) matches; without patterns every name
    // matches the first.
    std::optional<std::size_t> FirstMatch(std::string_view name) const;

private:
    std::vector<wxString> m_patterns;
};
