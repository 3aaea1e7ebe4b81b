// SPDX-License-Identifier: MIT
// Where the digest cache lives unless a job names another file.
#pragma once

#include <string>

// $XDG_CACHE_HOME/twinlode/digests.sqlite3 (~/.cache/... when unset or not absolute);
// empty when there is no home folder either.
std::string DefaultDigestCacheFile();
