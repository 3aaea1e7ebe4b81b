// SPDX-License-Identifier: MIT
// Which files of a group are the copies that a clean-up may clear and that the totals
// count: where the group has reference files, every file that is not one (all of them
// are kept); else every file after the first.
#pragma once

#include <cstddef>

inline bool IsRedundantCopy(bool groupHasReference, std::size_t indexInGroup, bool isReference)
{
    return groupHasReference ? !isReference : indexInGroup > 0;
}
