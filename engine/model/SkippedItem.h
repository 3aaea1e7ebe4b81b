// SPDX-License-Identifier: MIT
// A folder or file the run could not read, with why: kept for the JSON result's list.
#pragma once

#include <string>

#include <wx/string.h>

struct SkippedItem
{
    std::string path;  // the bytes of the path
    wxString reason;
};
