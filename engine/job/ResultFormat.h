// SPDX-License-Identifier: MIT
// The one rule that maps an output path to the format of its result file; the
// worker writes by it and the window opens the result by it.
#pragma once

#include <wx/string.h>

enum class ResultFormat
{
    Csv,
    Txt,
    Htm,
    Pdf,
    Json,
};

// The extension as written decides, case included: "csv", "htm" or "html", "pdf", "json";
// anything else (also "CSV" or no extension) is plain text.
ResultFormat ResultFormatOf(const wxString& outputFile);
