// A clean-up from a JSON result: each copy checked immediately before it is moved to
// the trash or replaced by a hard link to the file kept, one by one, all or nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct CleanUpJob
{
    enum class Action { Trash, HardLink };
    std::string report;  // bytes of the JSON result's path
    Action action = Action::Trash;
    bool dryRun = false;    // check everything, change nothing
    bool keepFirst = false;  // a group without a reference keeps its first file
};

// What the face shows, as it happens; paths as bytes.
struct CleanUpLines
{
    std::function<void(const std::string& copy, const std::string& kept)> planned;  // dry run only
    std::function<void(const std::string& copy, const std::string& reason)> leftAlone;
};

struct CleanUpOutcome
{
    enum class Kind { Done, Refused, Interrupted };
    Kind kind = Kind::Done;
    std::string refusal;  // why the report was refused
    std::uint64_t handled = 0;  // copies acted on (or that would be, in a dry run)
    std::uint64_t handledBytes = 0;
    std::uint64_t leftAlone = 0;
};

// `stop` is polled between copies.
CleanUpOutcome CleanUp(const CleanUpJob& job, const std::atomic<bool>& stop, const CleanUpLines& lines);
