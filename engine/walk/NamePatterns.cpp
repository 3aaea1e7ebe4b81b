// SPDX-License-Identifier: MIT
#include "engine/walk/NamePatterns.h"

#include <wx/filefn.h>

#include "Common/FileNameBytes.h"

std::optional<std::size_t> NamePatterns::FirstMatch(std::string_view name) const
{
    if (m_patterns.empty())
        return 0;
    // Made only for a pattern that needs it: this runs for every file of the tree.
    std::optional<wxString> text;
    for (std::size_t k = 0; k < m_patterns.size(); ++k)
    {
        if (m_patterns[k].empty())
            return k;
        if (!text)
            text = FileNameFromBytes(name);
        if (wxMatchWild(m_patterns[k], *text, false))
            return k;
    }
    return std::nullopt;
}
