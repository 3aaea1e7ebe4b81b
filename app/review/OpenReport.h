// SPDX-License-Identifier: MIT
// A JSON result opened for review, from the menu or from the command line.
#pragma once

#include <string>

class ReviewFrame;
class wxString;
class wxWindow;

// Reads the report at `path` (bytes) with every check a clean-up makes and shows it in
// a new review window; null when it is not a Twinlode JSON result that can be trusted
// whole, which is logged as an error naming the file and why.
ReviewFrame* OpenReportForReview(wxWindow* parent, const std::string& path);

// Asks for a report, starting in `folder`, and opens it as OpenReportForReview does;
// what went wrong is shown before it returns. The command of File > Open Report in
// every window.
void ChooseReportForReview(wxWindow* parent, const wxString& folder);
