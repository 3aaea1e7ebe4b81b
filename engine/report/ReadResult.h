// SPDX-License-Identifier: MIT
// A JSON result read back whole: its start folders and options as a job, its count of
// files searched, its skipped items and its groups, each file with its exact path,
// role, key and other names. What a clean-up acts on comes from here, so a report that
// cannot be trusted whole is refused whole.
#pragma once

#include <string>

#include "engine/model/Problem.h"
#include "engine/report/SearchResult.h"

// The JSON result at `path` (bytes); a problem, in one line, when it is not a regular
// file that can be read, or not a Twinlode JSON result with a complete key for every
// file, or when a group has fewer than two files or no SHA-256 digest (64 hexadecimal
// digits), a path is listed twice, or a path is not absolute, made of plain names (no
// empty, "." or ".." name, no NUL) and below one of the report's start folders; also
// when its options, its count of files searched or a skipped item is not as a result
// writes it, or when it is nested deeper than a result (16 levels) or holds a text, or a
// stretch between two texts, longer than 1 MiB: what a parser would hold whole.
//
// The job holds the start folders in the order searched, with their roles, and the
// options the result lists (the filespec and exclusions as shown there). What a result
// does not list (whether the trash folders were searched, a digest cache, the output
// file) stays at the SearchJob defaults, and so does an option a result made by hand
// leaves out; one without "files_searched" or "skipped" searched none and skipped none.
//
// The document is read as a stream: each group, file, other name, start folder and
// skipped item is taken as it is parsed and dropped from the document, and a member the
// reader does not know is skipped without being built, so memory holds what is read
// and not the document.
Trouble ReadResult(const std::string& path, SearchResult& result);
