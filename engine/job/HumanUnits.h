// SPDX-License-Identifier: MIT
// Numbers and sizes as a person reads and types them on the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <wx/string.h>

// 3412 -> "3,412". Always a comma, whatever the locale, like the rest of the texts.
std::string GroupedNumber(std::uint64_t value);

// A byte count in SI units with one decimal: "512 B", "1.5 kB", "12.4 GB". Powers of
// 1000, as GNOME's file manager and the GTK file chooser show sizes, so a figure can be
// compared with what the desktop says about the same disk. Beyond 999.9 TB the number
// of terabytes grows ("1,234.5 TB").
std::string ByteSizeText(std::uint64_t bytes);

// A size as typed for a size filter: a number of bytes, or a number with one of the
// suffixes K, M, G, T (either case) for powers of 1024. Anything else (signs, blanks,
// fractions, other suffixes, a value beyond 2^64 - 1 bytes) sets `error` to one
// sentence naming the text, and returns false.
bool ParseByteSize(std::string_view text, std::uint64_t& bytes, wxString& error);
