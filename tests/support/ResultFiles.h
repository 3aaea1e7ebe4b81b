// SPDX-License-Identifier: MIT
// A result file written straight from a result model, as step 6 of a run writes it
// (into a draft, put in place when whole), without a run: for the writers' own tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/job/SearchJob.h"
#include "engine/model/FileEntries.h"
#include "engine/model/SkippedItem.h"

namespace testfiles
{
// One file of a made-up result model: every byte of its digest is `group`.
struct ModelFile
{
    std::string folder, name;  // bytes
    std::uint8_t group;
    std::uint64_t size;
};

// The entries in the order given: equal groups must be adjacent, as in a run's result.
FileEntries ResultModel(const std::vector<ModelFile>& files);

// What the run hands a writer besides the groups; job.outputFile selects the format.
struct ResultFacts
{
    SearchJob job;
    std::string startFolder;  // bytes
    std::uint64_t filesSearched = 0;
    std::vector<SkippedItem> skipped;
};

bool WriteResult(const ResultFacts& facts, const FileEntries& groups,
                 const std::function<bool()>& cancelled = [] { return false; });
} // namespace testfiles
