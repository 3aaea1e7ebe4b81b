// SPDX-License-Identifier: MIT
// How a run ended, handed to the receiver as a value: each face reads what it
// needs from it (the window its boxes, the command line its exit status).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

#include "engine/model/ResultGroups.h"
#include "engine/model/ResultTotals.h"
#include "engine/model/SkippedItem.h"

struct RunOutcome
{
    enum class Kind
    {
        Summary,    // the run got through its six steps
        Failed,     // no summary: nothing to search, nothing found, or the result not written
        Cancelled,  // stopped on request; no result written
    };

    // One record of the run's log, with its text as the run's log renders it:
    // time stamp, ": ", "Error: " for errors, the message. Each is logged once, by the
    // step that met it.
    struct Message
    {
        wxLogLevel level = wxLOG_Error;
        wxString text;     // as rendered in the final message
        wxString message;  // as logged: no time stamp, no level prefix
    };

    Kind kind = Kind::Failed;
    std::uint64_t filesSearched = 0;
    std::uint64_t duplicates = 0;
    std::vector<Message> logged;  // in the order they were logged
    // Each folder or file that could not be read, or changed while it was read, with
    // why, in the order logged: a summary with any is not a complete result.
    std::vector<SkippedItem> skipped;
    ResultTotals totals;          // of the result written; all 0 without a summary
    // Digests taken from the digest cache instead of read; unset when the run had no cache.
    std::optional<std::uint64_t> digestsFromCache;
    // The groups of the result written, when the job asked to keep them and the run
    // reached its summary; shared, read-only, so that a window can hold them cheaply.
    std::shared_ptr<const ResultGroups> groups;

    // "Searched %i Files.\nFound %i duplicates.", "Search Failed." or "Search Cancelled."
    wxString Headline() const;
};
