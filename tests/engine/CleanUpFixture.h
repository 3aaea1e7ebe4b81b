// SPDX-License-Identifier: MIT
// Shared pieces of the clean-up and restore tests: twinlode-cli run with the test's own
// trash, and with another program's action put in its window; a report made by a real
// search.
#pragma once

#include <sys/stat.h>

#include <string>

#include "tests/engine/EngineFixture.h"

namespace enginetest
{
class CleanUpTest : public EngineTest
{
protected:
    struct Streams
    {
        int status = -1;
        std::string out, err;
    };
    // twinlode-cli with `args`, its home trash below the test's folder, with the
    // environment's NAME=value words, started by `asUser` (see AsNobody) when given.
    Streams Cli(const std::string& args, const std::string& environment = "", const std::string& asUser = "");
    // twinlode-cli with `args`, and `command` run by /bin/sh at the first `call` after
    // `skip` of them, before or after it (see HostileCall.c).
    Streams Hostile(const std::string& args, const std::string& call, const std::string& when,
                    const std::string& command, int skip = 0);
    // The report of a search of `tree`/ref (references) and `tree`/copies.
    std::string Report(const std::string& tree);
    std::string Trash() const { return Out("data") + "/Trash"; }
};

struct stat Lstat(const std::string& path);
// The names in `folder`, sorted, each followed by a blank ("" for none, or no folder).
std::string Names(const std::string& folder);
// The "key" member of a JSON result for a file measured as `st`.
std::string KeyText(const struct stat& st);
void Replace(std::string& text, const std::string& from, const std::string& to);
} // namespace enginetest
