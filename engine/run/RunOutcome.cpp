// SPDX-License-Identifier: MIT
#include "engine/run/RunOutcome.h"

wxString RunOutcome::Headline() const
{
    switch (kind)
    {
    // The casts match %llu on platforms where std::uint64_t is another type, such as unsigned
    // long.
    case Kind::Summary:
        return wxString::Format("Searched %llu Files.\nFound %llu duplicates.",
                                static_cast<unsigned long long>(filesSearched),
                                static_cast<unsigned long long>(duplicates));
    case Kind::Cancelled: return "Search Cancelled.";
    // Leaves the switch for the text below.
    case Kind::Failed: break;
    }
    return "Search Failed.";
}
