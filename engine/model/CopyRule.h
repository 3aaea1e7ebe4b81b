// SPDX-License-Identifier: MIT
// Which files of a group are the copies that a clean-up may clear and that the totals
// count: every file that is neither a reference (all of them are kept) nor the file
// kept in a group without one (the keep rule's choice, KeepRule.h). Whichever file a
// rule keeps, a group without references counts all its files but one.
#pragma once

inline bool IsRedundantCopy(bool isReference, bool isKept)
{
    return !isReference && !isKept;
}
