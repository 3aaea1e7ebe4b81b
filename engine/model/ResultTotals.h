// SPDX-License-Identifier: MIT
// What a result amounts to: the figures of the JSON result and of the command line's
// closing line, computed in one place.
#pragma once

#include <cstdint>
#include <string>

class FileEntries;

struct ResultTotals
{
    std::uint64_t groups = 0;
    std::uint64_t duplicates = 0;        // files in groups
    std::uint64_t redundantCopies = 0;   // the copies of each group, by IsRedundantCopy
    std::uint64_t reclaimableBytes = 0;  // the redundant copies' sizes, less the bytes they already share
};

// `entries` is a result model: every entry belongs to a group of identical files.
ResultTotals ComputeTotals(const FileEntries& entries);

